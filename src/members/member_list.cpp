#include "members/member_list.h"

#include "base/text_scan.h"
#include "screen/chooser.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr std::string_view EVERYBODY = "\x8a" "F\x82\xb3\x82\xf1";  // 皆さん
constexpr std::string_view ALL = "\x82`\x82k\x82k";                 // ＡＬＬ
constexpr std::string_view PREFIX = "\x81\x84";                     // ＞
constexpr std::string_view SAN = "\x82\xb3\x82\xf1";                // さん
constexpr std::string_view CHOOSER_TITLE = "\x83\x81\x83\x93\x83o\x91I\x91\xf0";  // メンバ選択
constexpr std::string_view MENU_TITLE = "\x83\x81\x83\x93\x83o";                   // メンバ
constexpr std::string_view MENU_OPTIONS =
    "\x83N\x83\x8a\x83" "A \x8ch__\x8f\xcc \x91\x97__\x90M";  // クリア 敬__称 送__信
constexpr std::string_view CLEAR = "\x83N\x83\x8a\x83" "A";    // クリア
constexpr std::string_view HONORIFIC_TITLE = "\x8ch\x81@\x8f\xcc";  // 敬　称
constexpr std::string_view HONORIFIC_OPTIONS =
    "(\x82\xb3\x82\xf1)\x96\xb3\x82\xb5 (\x82\xb3\x82\xf1)\x97L\x82\xe8";  // (さん)無し (さん)有り
constexpr std::string_view SEND_TITLE = "\x91\x97\x81@\x90M";                      // 送　信
constexpr std::string_view SEND_OPTIONS = "_\x82\xb7\x82\xe9 \x82\xb5\x82\xc8\x82\xa2";  // _する しない

constexpr int SELECT_MEMBER_FUNCTION = 24;
constexpr int MEMBER_MENU_FUNCTION = 25;

// Endings that already address politely, by how many characters they take.
constexpr std::string_view THREE_CHAR_ENDINGS[] = {
    "\x82\xbf\x82\xe1\x82\xf1",  // ちゃん
    "\xc1\xac\xdd",              // ﾁｬﾝ
};
constexpr std::string_view TWO_CHAR_ENDINGS[] = {
    "\x82\xb3\x82\xf1",  // さん
    "\x82\xad\x82\xf1",  // くん
    "\x82\xb3\x82\xdc",  // さま
    "\x82\xcd\x82\xf1",  // はん
    "\xbb\xdd",          // ｻﾝ
    "\xb8\xdd",          // ｸﾝ
    "\xbb\xcf",          // ｻﾏ
};
constexpr KeyCode ONE_CHAR_ENDINGS[] = {0x8C4E /* 君 */, 0x976C /* 様 */, 0x9361 /* 殿 */};

// The last n characters of t (all of it when it is shorter).
std::string_view last_chars(std::string_view t, size_t n) {
  const size_t count = char_count(t);
  if (count <= n) return t;
  size_t i = 0;
  for (size_t skip = count - n; skip > 0; --skip) i += char_bytes(t, i);
  return t.substr(i);
}

}  // namespace

void set_padded_handle(SpeakerField& field, std::string_view text) {
  field.clear();
  field.append(text.substr(0, SPEAKER_BYTES));
  while (field.size() < SPEAKER_BYTES) field.append_char(' ');
}

void set_member_id(MemberEntry& e, std::string_view id) {
  for (size_t i = 0; i < e.id.size(); ++i) e.id[i] = i < id.size() ? id[i] : ' ';
}

void reset_member_list(RunState& rs) {
  MemberList& list = rs.members.list;
  for (auto& e : list.entries) e.id.fill(0);
  list.member_count = 0;
  list.last_member_choice = 1;
  const uint16_t bell_mode = rs.env.bell_mode;
  rs.env.bell_mode = 0;
  add_member(rs, EVERYBODY);
  add_member(rs, ALL);
  if (rs.line.offline) {
    set_member_id(list.entries[0], "NIF01111");
    set_member_id(list.entries[1], "NIF02222");
  }
  rs.env.bell_mode = bell_mode;
}

void add_member(RunState& rs, std::string_view handle) {
  MemberList& list = rs.members.list;
  if (list.member_count >= MEMBER_SLOTS) return;
  for (int i = 0; i < list.member_count; ++i)
    if (list.entries[i].handle.view() == handle) return;
  if (rs.env.bell_mode == 2) bell(rs.platform);
  set_padded_handle(list.entries[list.member_count].handle, handle);
  ++list.member_count;
}

int real_member_count(const RunState& rs) {
  const int n = rs.members.list.member_count - 2;
  return n > 0 ? n : 0;
}

SpeakerField choose_member(RunState& rs, int row, int col) {
  MemberList& list = rs.members.list;
  if (list.member_count == 0) return {};
  begin_chooser(rs, CHOOSER_TITLE, row, col);
  for (int i = 0; i < list.member_count; ++i) add_item(rs, list.entries[i].handle.view());
  int initial = list.last_member_choice;
  if (initial < 1 || initial > list.member_count) initial = 1;
  if (!run_chooser(rs, initial)) return {};
  const int n = chosen_index(rs);
  if (n < 1 || n > list.member_count) return {};
  list.last_member_choice = n;
  return list.entries[n - 1].handle;
}

SpeakerField choose_real_member(RunState& rs, std::string_view title, int row, int col) {
  MemberList& list = rs.members.list;
  if (real_member_count(rs) == 0) return {};
  begin_chooser(rs, title, row, col);
  for (int i = 2; i < list.member_count; ++i) add_item(rs, list.entries[i].handle.view());
  if (!run_chooser(rs, 1)) return {};
  const int n = chosen_index(rs) + 2;
  if (n < 3 || n > list.member_count) return {};
  return list.entries[n - 1].handle;
}

bool has_honorific(std::string_view t) {
  for (auto e : THREE_CHAR_ENDINGS)
    if (char_count(t) >= 3 && last_chars(t, 3) == e) return true;
  for (auto e : TWO_CHAR_ENDINGS)
    if (char_count(t) >= 2 && last_chars(t, 2) == e) return true;
  if (t.empty()) return false;
  const std::string_view last = last_chars(t, 1);
  const KeyCode c = char_at(last, 0);
  for (KeyCode k : ONE_CHAR_ENDINGS)
    if (last.size() == 2 && c == k) return true;
  return false;
}

AddressText address_prefix(std::string_view name, bool add_honorific) {
  const std::string_view n = trim_blank_ends(name);
  AddressText t;
  if (n.empty()) return t;
  t.append(PREFIX);
  t.append(n);
  const bool is_all = n == ALL;
  if (is_all || !add_honorific || has_honorific(t.view())) return t;
  t.append(SAN);
  return t;
}

AddressText address_prefix(const RunState& rs, std::string_view name) {
  return address_prefix(name, rs.env.add_honorific != 0);
}

void select_member_function(RunState& rs) {
  hide_pointer(rs);
  flush_input(rs);
  const auto [row, col] = popup_position(rs, SELECT_MEMBER_FUNCTION);
  const SpeakerField chosen = choose_member(rs, row, col);
  AddressText text = address_prefix(rs, chosen.view());
  if (text.empty()) return;
  const bool ctrl = ctrl_down(rs.platform);
  if ((rs.env.send_on_select == 0 && !ctrl) || (rs.env.send_on_select == 1 && ctrl)) text.append("\r");
  type_ahead(rs.platform, text.view());
}

void member_menu_function(RunState& rs) {
  hide_pointer(rs);
  flush_input(rs);
  const auto [row, col] = popup_position(rs, MEMBER_MENU_FUNCTION);
  for (;;) {
    const int k = choose_option(rs, MENU_OPTIONS, MENU_TITLE, row, col, rs.members.member_menu_choice);
    if (k == 0) return;
    rs.members.member_menu_choice = k;
    if (k == 1) {
      short_notice(rs, CLEAR);
      reset_member_list(rs);
    } else if (k == 2) {
      const int h = choose_option(rs, HONORIFIC_OPTIONS, HONORIFIC_TITLE, row, col, rs.env.add_honorific + 1);
      if (h != 0) rs.env.add_honorific = static_cast<uint16_t>(h - 1);
    } else if (k == 3) {
      const int s = choose_option(rs, SEND_OPTIONS, SEND_TITLE, row, col, rs.env.send_on_select + 1);
      if (s != 0) rs.env.send_on_select = static_cast<uint16_t>(s - 1);
    }
  }
}

}  // namespace chat3
