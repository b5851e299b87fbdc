#include "members/user_list.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "members/member_list.h"
#include "screen/chooser.h"
#include "screen/geometry.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/popups.h"

namespace chat3 {
namespace {

constexpr int USER_LIST_FUNCTION = 31;
constexpr int ID_SELECT_FUNCTION = 32;

constexpr std::string_view CHOOSE_TITLE = "選択"_sjis;
constexpr std::string_view COMMAND_OPTIONS = "/U /U_1 /U_2 入力"_sjis;
constexpr std::string_view COMMANDS[] = {"/U", "/U 1", "/U 2"};
constexpr std::string_view PROMPT_TITLE = "入力"_sjis;
constexpr std::string_view PROMPT_START = "/U ";
constexpr int PROMPT_BYTES = 6;
constexpr std::string_view ID_OPTIONS = "/SEND /PROF IDのみ"_sjis;
constexpr std::string_view ID_PREFIXES[] = {"/SEND ", "/PROF ", ""};
constexpr std::string_view ID_TITLE = "ＩＤ選択"_sjis;
constexpr std::string_view NO_IDS = "ＩＤが登録されていません"_sjis;
constexpr std::string_view NO_SUCH_USER = "◆該当するユーザーはいません◆"_sjis;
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
UserListCommand typed_command(Screen& s, int col) {
  Platform& p = s.platform;
  col = std::clamp(col, 1, 80 - 8);  // the 9 columns of the box stay on the screen
  s.state.editor.field_text.assign(PROMPT_START);
  const int top = input_row(p) - 1;  // the box's middle row on the input line
  save_rows(s, top, 3);
  draw_list_frame(s, top, col, 3, 9, PROMPT_TITLE);
  at(p, top + 1, col + 1);
  edit_field(s, PROMPT_BYTES);
  restore_rows(s);
  return UserListCommand(leading_chars(s.state.editor.field_text.view(), UserListCommand::capacity));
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

void capture_user_list(MembersState& m, bool offline, std::string_view line) {
  switch (m.user_list_state) {
    case UserListState::idle: return;
    case UserListState::awaiting_header:
      if (nth_word(line, 1) == NO_SUCH_USER) {
        m.user_list_state = UserListState::idle;
      } else if (nth_word(line, 4) == HEADER_WORD) {
        m.user_list_state = UserListState::collecting;
        reset_member_list(m, offline);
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

bool choose_user_list_command(Screen& s, KeyTableView key_table, UserListCommand& command) {
  hide_pointer(s);
  flush_input(s);
  const auto [row, col] = popup_position(s.platform, key_table, USER_LIST_FUNCTION);
  const int k = choose_option(s, COMMAND_OPTIONS, CHOOSE_TITLE, row, col, 1);
  if (k == 0) return false;
  command = k <= 3 ? UserListCommand(COMMANDS[k - 1]) : typed_command(s, col);
  return true;
}

void expect_user_list(MembersState& m) {
  m.user_list_state = UserListState::awaiting_header;
  m.last_id_choice = 1;
}

void id_select_function(MembersState& m, Screen& s, KeyTableView key_table, bool offline) {
  MemberList& list = m.list;
  const auto entries = std::span(list.entries).first(static_cast<size_t>(list.member_count));
  if (std::none_of(entries.begin(), entries.end(), has_id)) {
    message_box(s, NO_IDS);
    return;
  }
  hide_pointer(s);
  flush_input(s);
  const auto [row, col] = popup_position(s.platform, key_table, ID_SELECT_FUNCTION);
  const int k = choose_option(s, ID_OPTIONS, CHOOSE_TITLE, row, col, 1);
  if (k == 0) return;
  const std::string_view prefix = ID_PREFIXES[k - 1];

  begin_chooser(s, ID_TITLE, row, col);
  std::array<int, MEMBER_SLOTS> entry_of{};  // item number - 1 -> entry index
  int items = 0;
  for (int i = 0; i < list.member_count; ++i) {
    const MemberEntry& e = list.entries[i];
    if (!has_id(e)) continue;
    add_item(s, std::string(e.id.data(), e.id.size()) + " " + e.handle.str());
    entry_of[items++] = i;
  }
  // The item chosen last; before any choice no item, or the first one offline.
  if (!run_chooser(s, std::max(m.last_id_choice, offline ? 1 : 0))) return;
  const int n = chosen_index(s.state.chooser);
  if (n < 1 || n > items) return;
  m.last_id_choice = n;
  const MemberEntry& e = list.entries[entry_of[n - 1]];
  type_ahead(s.platform, std::string(prefix) + std::string(e.id.data(), e.id.size()) + " ");
}

}  // namespace chat3
