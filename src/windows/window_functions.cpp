#include "windows/window_functions.h"

#include "members/member_list.h"
#include "screen/backscroll.h"
#include "screen/chooser.h"
#include "screen/labels.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/forwarding.h"
#include "state/run_state.h"
#include "windows/layout.h"
#include "windows/routing.h"

namespace chat3 {
namespace {

constexpr std::string_view TOP_TITLE = "\x90\xe6\x93\xaa\x83" "E\x83" "C\x83\x93\x83h";  // 先頭ウインド
constexpr std::string_view MENU_OPTIONS =
    "_\x83\x81\x83\x93\x83o\x93o\x98^ _\x83\x81\x83\x93\x83o\x8d\xed\x8f\x9c _\x91S\x95\x94\x83N\x83\x8a\x83" "A "
    "\x82\xbb\x82\xcc\x91\xbc\x83N\x83\x8a\x83" "A";  // _メンバ登録 _メンバ削除 _全部クリア その他クリア
constexpr std::string_view MENU_TITLE = "\x83" "E\x83" "C\x83\x93\x83h";                               // ウインド
constexpr std::string_view REGISTER_TITLE = "\x83" "E\x83" "C\x83\x93\x83h\x93o\x98^";                 // ウインド登録
constexpr std::string_view DELETE_TITLE = "\x83" "E\x83" "C\x83\x93\x83h\x8d\xed\x8f\x9c";             // ウインド削除
constexpr std::string_view FULL = "\x93o\x98^\x90\x94\x8c\xc0\x8a" "E\x82\xc5\x82\xb7";               // 登録数限界です
constexpr std::string_view CLEAR_OPTIONS =
    "\x83N\x83\x8a\x83" "A\x82\xb5\x82\xc8\x82\xa2 \x83N\x83\x8a\x83" "A_\x82\xb7\x82\xe9";  // クリアしない クリア_する
constexpr std::string_view CLEAR_ALL_TITLE = "\x91S\x83" "E\x83" "C\x83\x93\x83h";                      // 全ウインド
constexpr std::string_view CLEAR_OTHERS_TITLE = "\x82\xbb\x82\xcc\x91\xbc\x83" "E\x83" "C\x83\x93\x83h";  // その他ウインド

enum class MenuItem { none, register_member, delete_member, clear_all, clear_others };

// Choosing a layout, or the single display area, abandons an open view.
void abandon_view(RunState& rs) {
  rs.screen.view_mode = ViewMode::none;
  rs.commands.reopen_chooser = false;
  if (rs.commands.view_file >= 0) {
    close_file(rs.platform, rs.commands.view_file);
    rs.commands.view_file = -1;
  }
}

void choose_windows(RunState& rs, int n) {
  if (window_count(rs) == n) return;
  hide_pointer(rs);
  flush_input(rs);
  set_window_count(rs, n);
  rs.windows.last_multi_count = static_cast<uint16_t>(n);
  rs.windows.layout_to_restore = static_cast<uint16_t>(n);
  abandon_view(rs);
  redraw_windows(rs);
  mark_layout_label(rs, layout_function(n));
}

// The entry number of a registered member picked from a list under `title`; 0 when none is
// registered or the list is cancelled.
int choose_registered(RunState& rs, std::string_view title, int function) {
  std::array<int, MEMBER_REGISTRATIONS> entry_of{};
  int items = 0;
  const auto [row, col] = popup_position(rs, function);
  begin_chooser(rs, title, row, col);
  for (int e = 1; e <= MEMBER_REGISTRATIONS; ++e) {
    const WindowEntry& entry = window_entry(rs, e);
    if (entry.handle.empty()) continue;
    add_item(rs, entry.handle.view());
    entry_of[static_cast<size_t>(items++)] = e;
  }
  if (items == 0 || !run_chooser(rs, 1)) return 0;
  const int n = chosen_index(rs);
  return n >= 1 && n <= items ? entry_of[static_cast<size_t>(n - 1)] : 0;
}

// Entry s (handle and history) to the top, the ones above it one place down.
void move_entry_to_top(RunState& rs, int s) {
  if (s <= 1 || s > MEMBER_REGISTRATIONS) return;
  window_entry(rs, SCRATCH_ENTRY) = window_entry(rs, s);
  for (int i = s - 1; i >= 1; --i) window_entry(rs, i + 1) = window_entry(rs, i);
  window_entry(rs, 1) = window_entry(rs, SCRATCH_ENTRY);
}

// Entry s out, the ones below it one place up.
void delete_entry(RunState& rs, int s) {
  if (s < 1 || s > MEMBER_REGISTRATIONS) return;
  for (int i = s; i < MEMBER_REGISTRATIONS; ++i) window_entry(rs, i) = window_entry(rs, i + 1);
  clear_entry(rs, MEMBER_REGISTRATIONS);
}

void register_member(RunState& rs, int row, int col) {
  if (real_member_count(rs.members) == 0) {
    bell(rs.platform);
    return;
  }
  Screen s = screen_of(rs);
  const SpeakerField chosen = choose_real_member(rs.members, s, REGISTER_TITLE, row, col);
  if (chosen.empty()) return;
  // A registered member keeps its entry; a new one takes the first free entry, whatever
  // the automatic registration says.
  if (route_speaker(rs, chosen.view(), true) == 0) message_box(rs, FULL);
  notice_registered(rs);
}

void delete_member(RunState& rs) {
  const int s = choose_registered(rs, DELETE_TITLE, WINDOW_MENU_FUNCTION);
  if (s == 0) {
    bell(rs.platform);
    return;
  }
  delete_entry(rs, s);
  redraw_windows(rs);
  notice_deleted(rs);
}

// "クリア する" picked in the confirmation under `title`.
bool confirm_clear(RunState& rs, std::string_view title, int row, int col) {
  return choose_option(rs, CLEAR_OPTIONS, title, row, col, 1) == 2;
}

}  // namespace

int layout_function(int count) {
  const WindowLayout* l = layout_of(count);
  return l ? l->function : 0;
}

void mark_layout_label(RunState& rs, int function) {
  for (auto l = LAYOUTS.rbegin(); l != LAYOUTS.rend(); ++l)
    if (l->function != function) unmark_label(rs, function_label(rs, l->function));
  mark_label(rs, function_label(rs, function));
}

void single_area_function(RunState& rs) {
  if (rs.screen.view_mode == ViewMode::none && is_single_area(rs)) return;
  hide_pointer(rs);
  flush_input(rs);
  abandon_view(rs);
  give_way_to_single_area(rs);
  rs.windows.layout_to_restore = 1;
}

void seven_windows_function(RunState& rs) { choose_windows(rs, 7); }
void five_windows_function(RunState& rs) { choose_windows(rs, 5); }
void three_windows_function(RunState& rs) { choose_windows(rs, 3); }
void two_windows_function(RunState& rs) { choose_windows(rs, 2); }

void auto_assign_function(RunState& rs) {
  hide_pointer(rs);
  rs.env.auto_assign = rs.env.auto_assign == 1 ? 0 : 1;
  show_auto_assign_label(rs);
}

void move_to_top_function(RunState& rs) {
  hide_pointer(rs);
  flush_input(rs);
  const int s = choose_registered(rs, TOP_TITLE, MOVE_TO_TOP_FUNCTION);
  if (s <= 1) return;
  move_entry_to_top(rs, s);
  redraw_windows(rs);
}

void window_menu_function(RunState& rs) {
  hide_pointer(rs);
  flush_input(rs);
  const auto [row, col] = popup_position(rs, WINDOW_MENU_FUNCTION);
  int choice = 1;
  for (;;) {
    choice = choose_option(rs, MENU_OPTIONS, MENU_TITLE, row, col, choice);
    switch (static_cast<MenuItem>(choice)) {
      case MenuItem::none: return;
      case MenuItem::register_member: register_member(rs, row, col); break;
      case MenuItem::delete_member: delete_member(rs); break;
      case MenuItem::clear_all:
        if (confirm_clear(rs, CLEAR_ALL_TITLE, row, col)) {
          clear_member_entries(rs);
          redraw_windows(rs);
        }
        break;
      case MenuItem::clear_others:
        if (confirm_clear(rs, CLEAR_OTHERS_TITLE, row, col)) {
          clear_other_entries(rs);
          redraw_windows(rs);
        }
        break;
    }
  }
}

void give_way_to_single_area(RunState& rs) {
  set_window_count(rs, 1);
  leave_view(rs);
  mark_layout_label(rs, SINGLE_AREA_FUNCTION);
}

void switch_layout(RunState& rs, int n) {
  if (n == 1 || layout_of(n) == nullptr) return;
  choose_windows(rs, n);
}

void restore_layout(RunState& rs) { switch_layout(rs, rs.windows.layout_to_restore); }

void toggle_layout(RunState& rs) {
  if (rs.screen.view_mode != ViewMode::none) return;
  hide_pointer(rs);
  flush_input(rs);
  if (is_single_area(rs)) switch_layout(rs, rs.windows.last_multi_count);
  else single_area_function(rs);
}

}  // namespace chat3
