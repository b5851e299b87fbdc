#include "members/user_list.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "base/text_scan.h"
#include "members/member_list.h"
#include "screen/chooser.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr int USER_LIST_FUNCTION = 31;
constexpr int ID_SELECT_FUNCTION = 32;

constexpr std::string_view CHOOSE_TITLE = "\x91\x49\x91\xF0";                      // 選択
constexpr std::string_view COMMAND_OPTIONS = "/U /U_1 /U_2 \x93\xFC\x97\xCD";     // /U /U_1 /U_2 入力
constexpr std::string_view COMMANDS[] = {"/U", "/U 1", "/U 2"};
constexpr std::string_view PROMPT_TITLE = "\x93\xFC\x97\xCD";                      // 入力
constexpr std::string_view PROMPT_START = "/U ";
constexpr int PROMPT_BYTES = 6;
constexpr std::string_view ID_OPTIONS = "/SEND /PROF \x49\x44\x82\xCC\x82\xDD";  // /SEND /PROF IDのみ
constexpr std::string_view ID_PREFIXES[] = {"/SEND ", "/PROF ", ""};
constexpr std::string_view ID_TITLE = "\x82\x68\x82\x63\x91\x49\x91\xF0";         // ＩＤ選択
// ＩＤが登録されていません
constexpr std::string_view NO_IDS =
    "\x82\x68\x82\x63\x82\xAA\x93\x6F\x98\x5E\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";
// ◆該当するユーザーはいません◆
constexpr std::string_view NO_SUCH_USER =
    "\x81\x9F\x8A\x59\x93\x96\x82\xB7\x82\xE9\x83\x86\x81\x5B\x83\x55\x81\x5B\x82\xCD\x82\xA2\x82\xDC\x82\xB9\x82\xF1"
    "\x81\x9F";
constexpr std::string_view HEADER_WORD = "HANDLE";

bool has_id(const MemberEntry& e) { return e.id[0] != 0 || e.id[1] != 0; }

// A list line whose third word is an ID: the ID and the handle after it join the list.
void append_listed_member(MemberList& list, std::string_view id, std::string_view rest) {
  MemberEntry& e = list.entries[list.member_count++];
  set_member_id(e, id);
  // A handle longer than the field keeps its first 20 bytes, never half a character: whatever
  // the entry held before belongs to another member.
  set_padded_handle(e.handle, leading_chars(trim_separators(rest), SPEAKER_BYTES));
}

// The prompt box below the option chooser: "/U " and up to three bytes more.
UserListCommand typed_command(RunState& rs, int col) {
  Platform& p = rs.platform;
  col = std::clamp(col, 1, 80 - 8);  // the 9 columns of the box stay on the screen
  rs.screen.editor.field_text.assign(PROMPT_START);
  save_rows(rs, 21, 3);
  draw_list_frame(rs, 21, col, 3, 9, PROMPT_TITLE);
  at(p, 22, col + 1);
  edit_field(rs, PROMPT_BYTES);
  restore_rows(rs);
  return UserListCommand(leading_chars(rs.screen.editor.field_text.view(), UserListCommand::capacity));
}

}  // namespace

std::string_view nth_word(std::string_view line, int n, size_t* after) {
  std::string_view rest = line;
  for (int w = 1;; ++w) {
    const std::string_view word = next_field(rest);
    if (word.empty()) break;
    if (w == n) {
      if (after) *after = line.size() - rest.size();
      return word;
    }
  }
  if (after) *after = line.size();
  return {};
}

bool is_member_id(std::string_view word) {
  if (word.size() != 8) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    const auto b = static_cast<uint8_t>(word[i]);
    // The ID chooser types the ID into the input line: a byte it drops would send another ID.
    if (!input_line_keeps(b) || is_separator(b)) return false;
    if (i >= 3 && (b < '0' || b > '9')) return false;
  }
  return true;
}

void capture_user_list(RunState& rs, std::string_view line) {
  MembersState& m = rs.members;
  switch (m.user_list_state) {
    case UserListState::idle: return;
    case UserListState::awaiting_header:
      if (nth_word(line, 1) == NO_SUCH_USER) {
        m.user_list_state = UserListState::idle;
      } else if (nth_word(line, 4) == HEADER_WORD) {
        m.user_list_state = UserListState::collecting;
        reset_member_list(rs);
      }
      return;
    case UserListState::collecting: {
      size_t after = 0;
      const std::string_view id = nth_word(line, 3, &after);
      if (m.list.member_count >= MEMBER_SLOTS || !is_member_id(id)) {
        m.user_list_state = UserListState::idle;
        return;
      }
      append_listed_member(m.list, id, line.substr(after));
      return;
    }
  }
}

bool choose_user_list_command(RunState& rs, UserListCommand& command) {
  hide_pointer(rs);
  flush_input(rs);
  const auto [row, col] = popup_position(rs, USER_LIST_FUNCTION);
  const int k = choose_option(rs, COMMAND_OPTIONS, CHOOSE_TITLE, row, col, 1);
  if (k == 0) return false;
  command = k <= 3 ? UserListCommand(COMMANDS[k - 1]) : typed_command(rs, col);
  return true;
}

void expect_user_list(RunState& rs) {
  rs.members.user_list_state = UserListState::awaiting_header;
  rs.members.last_id_choice = 1;
}

void id_select_function(RunState& rs) {
  MemberList& list = rs.members.list;
  const auto entries = std::span(list.entries).first(static_cast<size_t>(list.member_count));
  if (std::none_of(entries.begin(), entries.end(), has_id)) {
    message_box(rs, NO_IDS);
    return;
  }
  hide_pointer(rs);
  flush_input(rs);
  const auto [row, col] = popup_position(rs, ID_SELECT_FUNCTION);
  const int k = choose_option(rs, ID_OPTIONS, CHOOSE_TITLE, row, col, 1);
  if (k == 0) return;
  const std::string_view prefix = ID_PREFIXES[k - 1];

  begin_chooser(rs, ID_TITLE, row, col);
  std::array<int, MEMBER_SLOTS> entry_of{};  // item number - 1 -> entry index
  int items = 0;
  for (int i = 0; i < list.member_count; ++i) {
    const MemberEntry& e = list.entries[i];
    if (!has_id(e)) continue;
    add_item(rs, std::string(e.id.data(), e.id.size()) + " " + e.handle.str());
    entry_of[items++] = i;
  }
  // The item chosen last; before any choice no item, or the first one offline.
  if (!run_chooser(rs, std::max(rs.members.last_id_choice, rs.line.offline ? 1 : 0))) return;
  const int n = chosen_index(rs);
  if (n < 1 || n > items) return;
  rs.members.last_id_choice = n;
  const MemberEntry& e = list.entries[entry_of[n - 1]];
  type_ahead(rs.platform, std::string(prefix) + std::string(e.id.data(), e.id.size()) + " ");
}

}  // namespace chat3
