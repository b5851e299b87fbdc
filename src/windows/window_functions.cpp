#include "windows/window_functions.h"

#include "base/sjis_literal.h"
#include "members/member_list.h"
#include "screen/backscroll.h"
#include "screen/chooser.h"
#include "screen/labels.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "windows/layout.h"
#include "windows/routing.h"

namespace chat3 {
namespace {

constexpr std::string_view TOP_TITLE = "先頭ウインド"_sjis;
constexpr std::string_view MENU_OPTIONS = "_メンバ登録 _メンバ削除 _全部クリア その他クリア"_sjis;
constexpr std::string_view MENU_TITLE = "ウインド"_sjis;
constexpr std::string_view REGISTER_TITLE = "ウインド登録"_sjis;
constexpr std::string_view DELETE_TITLE = "ウインド削除"_sjis;
constexpr std::string_view FULL = "登録数限界です"_sjis;
constexpr std::string_view CLEAR_OPTIONS = "クリアしない クリア_する"_sjis;
constexpr std::string_view CLEAR_ALL_TITLE = "全ウインド"_sjis;
constexpr std::string_view CLEAR_OTHERS_TITLE = "その他ウインド"_sjis;

enum class MenuItem { none, register_member, delete_member, clear_all, clear_others };

// Choosing a layout, or the single display area, abandons an open view: the screen's part here,
// the view's file by the caller.
void abandon_view(Screen& s) { s.state.view_mode = ViewMode::none; }

bool choose_windows(WindowsState& ws, Screen& s, KeyTableView keys, int n) {
  if (window_count(ws) == n) return false;
  hide_pointer(s);
  flush_input(s);
  set_window_count(ws, n);
  ws.last_multi_count = static_cast<uint16_t>(n);
  ws.layout_to_restore = static_cast<uint16_t>(n);
  abandon_view(s);
  redraw_windows(ws, s);
  mark_layout_label(s, keys, layout_function(n));
  return true;
}

// The entry number of a registered member picked from a list under `title`; 0 when none is
// registered or the list is cancelled.
int choose_registered(WindowsState& ws, Screen& s, KeyTableView keys, std::string_view title, int function) {
  std::array<int, MEMBER_REGISTRATIONS> entry_of{};
  int items = 0;
  const auto [row, col] = popup_position(s.platform, keys, function);
  begin_chooser(s, title, row, col);
  for (int e = 1; e <= MEMBER_REGISTRATIONS; ++e) {
    const WindowEntry& entry = window_entry(ws, e);
    if (entry.handle.empty()) continue;
    add_item(s, entry.handle.view());
    entry_of[static_cast<size_t>(items++)] = e;
  }
  if (items == 0 || !run_chooser(s, 1)) return 0;
  const int n = chosen_index(s.state.chooser);
  return n >= 1 && n <= items ? entry_of[static_cast<size_t>(n - 1)] : 0;
}

// Entry s (handle and history) to the top, the ones above it one place down.
void move_entry_to_top(WindowsState& ws, int s) {
  if (s <= 1 || s > MEMBER_REGISTRATIONS) return;
  window_entry(ws, SCRATCH_ENTRY) = window_entry(ws, s);
  for (int i = s - 1; i >= 1; --i) window_entry(ws, i + 1) = window_entry(ws, i);
  window_entry(ws, 1) = window_entry(ws, SCRATCH_ENTRY);
}

// Entry s out, the ones below it one place up.
void delete_entry(WindowsState& ws, int s) {
  if (s < 1 || s > MEMBER_REGISTRATIONS) return;
  for (int i = s; i < MEMBER_REGISTRATIONS; ++i) window_entry(ws, i) = window_entry(ws, i + 1);
  clear_entry(ws, MEMBER_REGISTRATIONS);
}

void register_member(WindowsState& ws, const MembersState& members, Screen& s, int row, int col) {
  if (real_member_count(members) == 0) {
    bell(s.platform);
    return;
  }
  const SpeakerField chosen = choose_real_member(members, s, REGISTER_TITLE, row, col);
  if (chosen.empty()) return;
  // A registered member keeps its entry; a new one takes the first free entry, whatever
  // the automatic registration says.
  if (route_speaker(ws, s, chosen.view(), true) == 0) message_box(s, FULL);
  notice_registered(s);
}

void delete_member(WindowsState& ws, Screen& s, KeyTableView keys) {
  const int e = choose_registered(ws, s, keys, DELETE_TITLE, WINDOW_MENU_FUNCTION);
  if (e == 0) {
    bell(s.platform);
    return;
  }
  delete_entry(ws, e);
  redraw_windows(ws, s);
  notice_deleted(s);
}

// "クリア する" picked in the confirmation under `title`.
bool confirm_clear(Screen& s, std::string_view title, int row, int col) {
  return choose_option(s, CLEAR_OPTIONS, title, row, col, 1) == 2;
}

}  // namespace

int layout_function(int count) {
  const WindowLayout* l = layout_of(count);
  return l ? l->function : 0;
}

void mark_layout_label(Screen& s, KeyTableView keys, int function) {
  for (auto l = LAYOUTS.rbegin(); l != LAYOUTS.rend(); ++l)
    if (l->function != function) unmark_label(s, function_label(keys, l->function));
  mark_label(s, function_label(keys, function));
}

bool single_area_function(WindowsState& ws, Screen& s, KeyTableView keys) {
  if (s.state.view_mode == ViewMode::none && is_single_area(ws)) return false;
  hide_pointer(s);
  flush_input(s);
  abandon_view(s);
  give_way_to_single_area(ws, s, keys);
  ws.layout_to_restore = 1;
  return true;
}

bool seven_windows_function(WindowsState& ws, Screen& s, KeyTableView keys) { return choose_windows(ws, s, keys, 7); }
bool five_windows_function(WindowsState& ws, Screen& s, KeyTableView keys) { return choose_windows(ws, s, keys, 5); }
bool three_windows_function(WindowsState& ws, Screen& s, KeyTableView keys) { return choose_windows(ws, s, keys, 3); }
bool two_windows_function(WindowsState& ws, Screen& s, KeyTableView keys) { return choose_windows(ws, s, keys, 2); }

void auto_assign_function(Screen& s, Environment& env, KeyTableView keys) {
  hide_pointer(s);
  env.auto_assign = env.auto_assign == 1 ? 0 : 1;
  show_auto_assign_label(s, keys);
}

void move_to_top_function(WindowsState& ws, Screen& s, KeyTableView keys) {
  hide_pointer(s);
  flush_input(s);
  const int e = choose_registered(ws, s, keys, TOP_TITLE, MOVE_TO_TOP_FUNCTION);
  if (e <= 1) return;
  move_entry_to_top(ws, e);
  redraw_windows(ws, s);
}

void window_menu_function(WindowsState& ws, const MembersState& members, Screen& s, KeyTableView keys) {
  hide_pointer(s);
  flush_input(s);
  const auto [row, col] = popup_position(s.platform, keys, WINDOW_MENU_FUNCTION);
  int choice = 1;
  for (;;) {
    choice = choose_option(s, MENU_OPTIONS, MENU_TITLE, row, col, choice);
    switch (static_cast<MenuItem>(choice)) {
      case MenuItem::none: return;
      case MenuItem::register_member: register_member(ws, members, s, row, col); break;
      case MenuItem::delete_member: delete_member(ws, s, keys); break;
      case MenuItem::clear_all:
        if (confirm_clear(s, CLEAR_ALL_TITLE, row, col)) {
          clear_member_entries(ws);
          redraw_windows(ws, s);
        }
        break;
      case MenuItem::clear_others:
        if (confirm_clear(s, CLEAR_OTHERS_TITLE, row, col)) {
          clear_other_entries(ws);
          redraw_windows(ws, s);
        }
        break;
    }
  }
}

void give_way_to_single_area(WindowsState& ws, Screen& s, KeyTableView keys) {
  set_window_count(ws, 1);
  leave_view(s);
  mark_layout_label(s, keys, SINGLE_AREA_FUNCTION);
}

bool switch_layout(WindowsState& ws, Screen& s, KeyTableView keys, int n) {
  if (n == 1 || layout_of(n) == nullptr) return false;
  return choose_windows(ws, s, keys, n);
}

bool restore_layout(WindowsState& ws, Screen& s, KeyTableView keys) {
  return switch_layout(ws, s, keys, ws.layout_to_restore);
}

bool toggle_layout(WindowsState& ws, Screen& s, KeyTableView keys) {
  if (s.state.view_mode != ViewMode::none) return false;
  hide_pointer(s);
  flush_input(s);
  if (is_single_area(ws)) return switch_layout(ws, s, keys, ws.last_multi_count);
  return single_area_function(ws, s, keys);
}

}  // namespace chat3
