#include "members/member_list.h"

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "screen/chooser.h"
#include "screen/pointer.h"
#include "screen/popups.h"

namespace chat3 {
namespace {

constexpr std::string_view EVERYBODY = "皆さん"_sjis;
constexpr std::string_view ALL = "ＡＬＬ"_sjis;
constexpr std::string_view PREFIX = "＞"_sjis;
constexpr std::string_view SAN = "さん"_sjis;
constexpr std::string_view CHOOSER_TITLE = "メンバ選択"_sjis;
constexpr std::string_view MENU_TITLE = "メンバ"_sjis;
constexpr std::string_view MENU_OPTIONS = "クリア 敬__称 送__信"_sjis;
constexpr std::string_view CLEAR = "クリア"_sjis;
constexpr std::string_view HONORIFIC_TITLE = "敬　称"_sjis;
constexpr std::string_view HONORIFIC_OPTIONS = "(さん)無し (さん)有り"_sjis;
constexpr std::string_view SEND_TITLE = "送　信"_sjis;
constexpr std::string_view SEND_OPTIONS = "_する しない"_sjis;

constexpr int SELECT_MEMBER_FUNCTION = 24;
constexpr int MEMBER_MENU_FUNCTION = 25;

// Endings that already address politely, by how many characters they take.
constexpr std::string_view THREE_CHAR_ENDINGS[] = {
    "ちゃん"_sjis,
    "ﾁｬﾝ"_sjis,
};
constexpr std::string_view TWO_CHAR_ENDINGS[] = {
    "さん"_sjis,
    "くん"_sjis,
    "さま"_sjis,
    "はん"_sjis,
    "ｻﾝ"_sjis,
    "ｸﾝ"_sjis,
    "ｻﾏ"_sjis,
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

// A handle new to the list joins it; `bell_on` rings for it (nullptr: quietly).
void join_list(MemberList& list, Platform* bell_on, std::string_view handle) {
  if (list.member_count >= MEMBER_SLOTS) return;
  for (int i = 0; i < list.member_count; ++i)
    if (list.entries[i].handle.view() == handle) return;
  if (bell_on) bell(*bell_on);
  set_padded_handle(list.entries[list.member_count].handle, handle);
  ++list.member_count;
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

void reset_member_list(MembersState& m, bool offline) {
  MemberList& list = m.list;
  for (auto& e : list.entries) e.id.fill(0);
  list.member_count = 0;
  list.last_member_choice = 1;
  join_list(list, nullptr, EVERYBODY);
  join_list(list, nullptr, ALL);
  if (offline) {
    set_member_id(list.entries[0], "NIF01111");
    set_member_id(list.entries[1], "NIF02222");
  }
}

void add_member(MembersState& m, Screen& s, std::string_view handle) {
  join_list(m.list, s.env.bell_mode == 2 ? &s.platform : nullptr, handle);
}

int real_member_count(const MembersState& m) {
  const int n = m.list.member_count - 2;
  return n > 0 ? n : 0;
}

SpeakerField choose_member(MembersState& m, Screen& s, int row, int col) {
  MemberList& list = m.list;
  if (list.member_count == 0) return {};
  begin_chooser(s, CHOOSER_TITLE, row, col);
  for (int i = 0; i < list.member_count; ++i) add_item(s, list.entries[i].handle.view());
  int initial = list.last_member_choice;
  if (initial < 1 || initial > list.member_count) initial = 1;
  if (!run_chooser(s, initial)) return {};
  const int n = chosen_index(s.state.chooser);
  if (n < 1 || n > list.member_count) return {};
  list.last_member_choice = n;
  return list.entries[n - 1].handle;
}

SpeakerField choose_real_member(const MembersState& m, Screen& s, std::string_view title, int row, int col) {
  const MemberList& list = m.list;
  if (real_member_count(m) == 0) return {};
  begin_chooser(s, title, row, col);
  for (int i = 2; i < list.member_count; ++i) add_item(s, list.entries[i].handle.view());
  if (!run_chooser(s, 1)) return {};
  const int n = chosen_index(s.state.chooser) + 2;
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

void select_member_function(MembersState& m, Screen& s, KeyTableView key_table) {
  hide_pointer(s);
  flush_input(s);
  const auto [row, col] = popup_position(s.platform, key_table, SELECT_MEMBER_FUNCTION);
  const SpeakerField chosen = choose_member(m, s, row, col);
  AddressText text = address_prefix(chosen.view(), s.env.add_honorific != 0);
  if (text.empty()) return;
  const bool ctrl = ctrl_down(s.platform);
  if ((s.env.send_on_select == 0 && !ctrl) || (s.env.send_on_select == 1 && ctrl)) text.append("\r");
  type_ahead(s.platform, text.view());
}

void member_menu_function(MembersState& m, Screen& s, Environment& env, KeyTableView key_table, bool offline) {
  hide_pointer(s);
  flush_input(s);
  const auto [row, col] = popup_position(s.platform, key_table, MEMBER_MENU_FUNCTION);
  for (;;) {
    const int k = choose_option(s, MENU_OPTIONS, MENU_TITLE, row, col, m.member_menu_choice);
    if (k == 0) return;
    m.member_menu_choice = k;
    if (k == 1) {
      short_notice(s, CLEAR);
      reset_member_list(m, offline);
    } else if (k == 2) {
      const int h = choose_option(s, HONORIFIC_OPTIONS, HONORIFIC_TITLE, row, col, env.add_honorific + 1);
      if (h != 0) env.add_honorific = static_cast<uint16_t>(h - 1);
    } else if (k == 3) {
      const int send = choose_option(s, SEND_OPTIONS, SEND_TITLE, row, col, env.send_on_select + 1);
      if (send != 0) env.send_on_select = static_cast<uint16_t>(send - 1);
    }
  }
}

}  // namespace chat3
