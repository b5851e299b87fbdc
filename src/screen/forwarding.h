// Until the levels above take the screen level's records themselves: each screen function as
// it was called with the whole run state. Delete this header once no caller includes it.
#pragma once
#include <span>
#include <string_view>
#include <utility>

#include "screen/backscroll.h"
#include "screen/chooser.h"
#include "screen/labels.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/screen.h"
#include "screen/serving.h"
#include "screen/views.h"
#include "state/run_state.h"

namespace chat3 {

// Lets code that holds a RunState call the screen functions by their usual names. A forwarder
// taking a non-const RunState copies the handle found here into a local Screen and calls the
// overload of the same name with it. Those taking a const RunState cannot use screen_of, which
// needs a non-const one, and pass on a record of rs.screen or the key table directly. The local
// handle ends with each call, so anything meant to last must be stored in state the handle leads
// to, and calls that build on each other meet only there.
inline Screen& screen_of(RunState& rs) { return rs.screen_handle; }

// backscroll
inline void reserve_backscroll(RunState& rs) {
  // Passing s selects the overload that takes a Screen; passing rs again would make the function
  // call itself without end.
  Screen s = screen_of(rs);
  // Returning a void call is legal C++, so void forwarders keep the same shape as those with a
  // result.
  return reserve_backscroll(s);
}
inline void release_backscroll(RunState& rs) {
  Screen s = screen_of(rs);
  return release_backscroll(s);
}
inline void show_backscroll_size(RunState& rs) {
  Screen s = screen_of(rs);
  return show_backscroll_size(s);
}
inline void store_line(RunState& rs, uint8_t attr, std::string_view text) {
  Screen s = screen_of(rs);
  return store_line(s, attr, text);
}
// The result is a view and not a copy of the text, so take a copy before changing the backscroll.
inline std::string_view slot_text(const RunState& rs, int slot) {
  return slot_text(rs.screen.backscroll, slot);
}
inline uint8_t slot_attr(const RunState& rs, int slot) {
  return slot_attr(rs.screen.backscroll, slot);
}
inline int next_slot(const RunState& rs, int slot) {
  return next_slot(rs.screen.backscroll, slot);
}
inline int prev_slot(const RunState& rs, int slot) {
  return prev_slot(rs.screen.backscroll, slot);
}
inline void line_back(RunState& rs) {
  Screen s = screen_of(rs);
  return line_back(s);
}
inline void line_forward(RunState& rs) {
  Screen s = screen_of(rs);
  return line_forward(s);
}
inline void page_back(RunState& rs) {
  Screen s = screen_of(rs);
  return page_back(s);
}
inline void page_forward(RunState& rs) {
  Screen s = screen_of(rs);
  return page_forward(s);
}
inline void view_start(RunState& rs) {
  Screen s = screen_of(rs);
  return view_start(s);
}
inline void view_end(RunState& rs) {
  Screen s = screen_of(rs);
  return view_end(s);
}
inline void leave_view(RunState& rs) {
  Screen s = screen_of(rs);
  return leave_view(s);
}
inline bool search_backscroll(RunState& rs, std::string_view text) {
  Screen s = screen_of(rs);
  return search_backscroll(s, text);
}
inline void show_found_line(RunState& rs) {
  Screen s = screen_of(rs);
  return show_found_line(s);
}
// Returned by value, so the text does not depend on the local handle that ends here.
inline BackscrollText view_top_line(RunState& rs) {
  Screen s = screen_of(rs);
  return view_top_line(s);
}
inline bool has_stored_lines(RunState& rs) {
  Screen s = screen_of(rs);
  return has_stored_lines(s);
}
// The caller's own object is passed on by reference, so whatever the callee writes in line is
// there after the return.
inline bool next_stored_line(RunState& rs, BackscrollText& line) {
  Screen s = screen_of(rs);
  return next_stored_line(s, line);
}

// chooser
inline void begin_chooser(RunState& rs, std::string_view title, int row, int col) {
  // The sequence is begin, one add_item for each entry, run, then chosen_index or chosen_text.
  // There is one chooser record, so beginning a second list in between replaces the first.
  Screen s = screen_of(rs);
  return begin_chooser(s, title, row, col);
}
// Item numbers follow the order of these calls and stop at 80; later texts are ignored without a
// sign to the caller.
inline void add_item(RunState& rs, std::string_view text) {
  Screen s = screen_of(rs);
  return add_item(s, text);
}
// Blocks until the outcome is set. False covers a cancel, the idle limit and an empty list alike.
inline bool run_chooser(RunState& rs, int initial) {
  Screen s = screen_of(rs);
  return run_chooser(s, initial);
}
// The start item is clamped to the item count, so 99 with 10 items starts on the tenth. After
// false, close_chooser must not follow: it would put back a keyboard mode that this call never
// saved.
inline bool open_chooser(RunState& rs, int initial) {
  Screen s = screen_of(rs);
  return open_chooser(s, initial);
}
// Gives no result, so a caller with its own loop has to test the chooser's outcome after each pass
// and stop once it is no longer none.
inline void chooser_pass(RunState& rs) {
  Screen s = screen_of(rs);
  return chooser_pass(s);
}
// Belongs to a successful open_chooser, once. The outcome stays set, so the chosen item can still
// be asked for.
inline bool close_chooser(RunState& rs) {
  Screen s = screen_of(rs);
  return close_chooser(s);
}
// Counts over all pages: page_start 20 with cursor row 5 gives 25. Without a choice it gives 0.
// The answer is right only while the handle's state and rs.screen are the same record, as
// run_chooser writes through the former.
inline int chosen_index(const RunState& rs) {
  return chosen_index(rs.screen.chooser);
}
// The text lies inside rs.screen.chooser, so copy it before building another list.
inline std::string_view chosen_text(const RunState& rs) {
  return chosen_text(rs.screen.chooser);
}
// Gives the word's place counted from 1: for the options "Yes No", taking the second returns 2. It
// builds its list in the same chooser record, so a list still being built is lost.
inline int choose_option(RunState& rs, std::string_view options, std::string_view title, int row, int col, int initial) {
  Screen s = screen_of(rs);
  return choose_option(s, options, title, row, col, initial);
}
// The key table belongs to rs.keys and not to the screen records, so it is passed as an argument.
inline int function_label(const RunState& rs, int function) {
  return function_label(rs.keys.key_table, function);
}
inline std::pair<int, int> popup_position(const RunState& rs, int function) {
  return popup_position(rs.keys.key_table, function);
}
// The key is looked up on each call, so call this again after the key table or the auto_assign
// setting changes.
inline void show_auto_assign_label(RunState& rs) {
  Screen s = screen_of(rs);
  return show_auto_assign_label(s, rs.keys.key_table);
}
// Does nothing while the list fits on one page; from the last page it wraps to the first.
inline void chooser_next_page(RunState& rs) {
  Screen s = screen_of(rs);
  return chooser_next_page(s);
}
inline void chooser_previous_page(RunState& rs) {
  Screen s = screen_of(rs);
  return chooser_previous_page(s);
}
inline void chooser_cursor_up(RunState& rs) {
  Screen s = screen_of(rs);
  return chooser_cursor_up(s);
}
inline void chooser_cursor_down(RunState& rs) {
  Screen s = screen_of(rs);
  return chooser_cursor_down(s);
}
// Only sets the outcome, and the screen is put back later by close_chooser. With no row
// highlighted it sounds the bell and the list stays open.
inline void chooser_choose(RunState& rs) {
  Screen s = screen_of(rs);
  return chooser_choose(s);
}
inline void chooser_cancel(RunState& rs) {
  Screen s = screen_of(rs);
  return chooser_cancel(s);
}
// Takes a row of the screen, not of the page: with top_row 5, screen row 8 becomes page row 3, and
// a row above or below the list goes to its nearest end.
inline void chooser_point_row(RunState& rs, int screen_row) {
  Screen s = screen_of(rs);
  return chooser_point_row(s, screen_row);
}

// labels
inline int label_index(const RunState& rs, int slot) {
  return label_index(rs.screen.labels, slot);
}
inline bool label_visible(const RunState& rs, int n) {
  return label_visible(rs.screen.labels, n);
}
inline void reset_labels(RunState& rs) {
  Screen s = screen_of(rs);
  return reset_labels(s);
}
inline void set_label_text(RunState& rs, int n, std::string_view text) {
  Screen s = screen_of(rs);
  return set_label_text(s, n, text);
}
inline void draw_label(RunState& rs, int n) {
  Screen s = screen_of(rs);
  return draw_label(s, n);
}
inline void draw_label_row(RunState& rs) {
  Screen s = screen_of(rs);
  return draw_label_row(s);
}
inline void mark_label(RunState& rs, int n) {
  Screen s = screen_of(rs);
  return mark_label(s, n);
}
inline void unmark_label(RunState& rs, int n) {
  Screen s = screen_of(rs);
  return unmark_label(s, n);
}
inline void set_hot(RunState& rs, int slot) {
  Screen s = screen_of(rs);
  return set_hot(s, slot);
}
inline void clear_hot(RunState& rs, int slot) {
  Screen s = screen_of(rs);
  return clear_hot(s, slot);
}
inline void track_shift(RunState& rs) {
  Screen s = screen_of(rs);
  return track_shift(s);
}
inline void toggle_shift_lock(RunState& rs) {
  Screen s = screen_of(rs);
  return toggle_shift_lock(s);
}
inline void install_key_strings(RunState& rs) {
  Screen s = screen_of(rs);
  return install_key_strings(s);
}
inline void remove_key_strings(RunState& rs) {
  Screen s = screen_of(rs);
  return remove_key_strings(s);
}

// line_editor
inline InputText edit_line_at(RunState& rs, int row, int col) {
  // Empties the live text, then takes keys until end_key is set. If the quit hook asks to stop,
  // the result is empty too, so empty text alone does not prove that the user entered an empty
  // line.
  Screen s = screen_of(rs);
  return edit_line_at(s, row, col);
}
// The value travels in the editor state's field_text: fill it before the call and read it
// afterwards. The field starts at the current text cursor, so place that first. False means the
// edit ended with end_key 27, and field_text has been rewritten in that case as well.
inline bool edit_field(RunState& rs, int max_len) {
  // max_len is clamped to what field_text can hold. On the way out the earlier input line returns
  // and keyboard_mode becomes input_line, whatever it was before.
  Screen s = screen_of(rs);
  return edit_field(s, max_len);
}
inline InputText input_line_text(RunState& rs) {
  Screen s = screen_of(rs);
  return input_line_text(s);
}
inline void move_right(RunState& rs) {
  Screen s = screen_of(rs);
  return move_right(s);
}
inline void move_left(RunState& rs) {
  Screen s = screen_of(rs);
  return move_left(s);
}
inline void move_other_row(RunState& rs) {
  Screen s = screen_of(rs);
  return move_other_row(s);
}
// The edit loop calls this for code 13 and tests end_key straight after, which is how a finished
// line leaves the loop.
inline void enter_line(RunState& rs) {
  Screen s = screen_of(rs);
  return enter_line(s);
}
inline void delete_char(RunState& rs) {
  Screen s = screen_of(rs);
  return delete_char(s);
}
inline void move_to_start(RunState& rs) {
  Screen s = screen_of(rs);
  return move_to_start(s);
}
inline void move_to_end(RunState& rs) {
  Screen s = screen_of(rs);
  return move_to_end(s);
}
inline void delete_to_end(RunState& rs) {
  Screen s = screen_of(rs);
  return delete_to_end(s);
}
inline void delete_to_start(RunState& rs) {
  Screen s = screen_of(rs);
  return delete_to_start(s);
}
inline void clear_line(RunState& rs) {
  Screen s = screen_of(rs);
  return clear_line(s);
}
inline void undo_edit(RunState& rs) {
  Screen s = screen_of(rs);
  return undo_edit(s);
}
inline void cancel_edit(RunState& rs) {
  Screen s = screen_of(rs);
  return cancel_edit(s);
}
// The edit loop sends every code other than 13, 8 and 9 here, including a 0 left in current_key by
// the key dispatch.
inline void insert_char(RunState& rs, KeyCode code) {
  Screen s = screen_of(rs);
  return insert_char(s, code);
}
inline void backspace(RunState& rs) {
  Screen s = screen_of(rs);
  return backspace(s);
}
inline void insert_tab(RunState& rs) {
  Screen s = screen_of(rs);
  return insert_tab(s);
}
// edit_line_at sets the start position and empties the text on both sides of the cursor before
// calling this.
inline void redraw_line(RunState& rs) {
  Screen s = screen_of(rs);
  return redraw_line(s);
}

// pointer
inline void mouse_start(RunState& rs) {
  Screen s = screen_of(rs);
  return mouse_start(s);
}
inline void mouse_end(RunState& rs) {
  Screen s = screen_of(rs);
  return mouse_end(s);
}
// chooser_pass calls this ahead of the keyboard poll, so a choice by mouse counts before a waiting
// key.
inline void mouse_poll(RunState& rs) {
  Screen s = screen_of(rs);
  return mouse_poll(s);
}
inline void hide_pointer(RunState& rs) {
  Screen s = screen_of(rs);
  return hide_pointer(s);
}
inline void show_pointer(RunState& rs) {
  Screen s = screen_of(rs);
  return show_pointer(s);
}
inline void reset_mouse_input(RunState& rs) {
  Screen s = screen_of(rs);
  return reset_mouse_input(s);
}
inline void flush_input(RunState& rs) {
  Screen s = screen_of(rs);
  return flush_input(s);
}
// Pairs with restore_mouse_cell. The chooser calls this before it saves and draws its rows, and
// the other once the rows are back.
inline void remember_mouse_cell(RunState& rs) {
  Screen s = screen_of(rs);
  return remember_mouse_cell(s);
}
inline void restore_mouse_cell(RunState& rs) {
  Screen s = screen_of(rs);
  return restore_mouse_cell(s);
}
inline void hover_labels(RunState& rs, MouseCell cell) {
  Screen s = screen_of(rs);
  return hover_labels(s, cell);
}
inline void press_label(RunState& rs, int label) {
  Screen s = screen_of(rs);
  return press_label(s, label);
}

// popups
inline void select_monochrome_colours(RunState& rs) {
  Screen s = screen_of(rs);
  return select_monochrome_colours(s);
}
inline uint8_t colour_attr(const RunState& rs, uint8_t colour) {
  return colour_attr(rs.screen.popups, colour);
}
inline uint8_t reverse_attr(const RunState& rs, uint8_t colour) {
  return reverse_attr(rs.screen.popups, colour);
}
inline void use_colour(RunState& rs, uint8_t colour) {
  Screen s = screen_of(rs);
  return use_colour(s, colour);
}
inline void use_reverse(RunState& rs, uint8_t colour) {
  Screen s = screen_of(rs);
  return use_reverse(s, colour);
}
inline uint8_t list_colour(const RunState& rs) {
  return list_colour(rs.screen.popups);
}
// Height and width include the edges: ten list rows of 30 columns need 12 and 32.
inline void draw_list_frame(RunState& rs, int row, int col, int height, int width, std::string_view title) {
  Screen s = screen_of(rs);
  return draw_list_frame(s, row, col, height, width, title);
}
inline void open_status_box(RunState& rs, std::string_view text) {
  Screen s = screen_of(rs);
  return open_status_box(s, text);
}
inline void close_status_box(RunState& rs) {
  Screen s = screen_of(rs);
  return close_status_box(s);
}
// Keep the returned value and give it to close_status_box_on_top; nothing here stores it for the
// caller.
inline CoveredStatus open_status_box_on_top(RunState& rs, std::string_view text) {
  Screen s = screen_of(rs);
  return open_status_box_on_top(s, text);
}
inline void close_status_box_on_top(RunState& rs, const CoveredStatus& below) {
  Screen s = screen_of(rs);
  return close_status_box_on_top(s, below);
}
inline void message_box(RunState& rs, std::string_view text) {
  Screen s = screen_of(rs);
  return message_box(s, text);
}
inline void show_pending_error(RunState& rs) {
  Screen s = screen_of(rs);
  return show_pending_error(s);
}
inline void report_pending_error(RunState& rs) {
  Screen s = screen_of(rs);
  return report_pending_error(s);
}
inline void short_notice(RunState& rs, std::string_view text) {
  Screen s = screen_of(rs);
  return short_notice(s, text);
}
inline void notice_registered(RunState& rs) {
  Screen s = screen_of(rs);
  return notice_registered(s);
}
inline void notice_deleted(RunState& rs) {
  Screen s = screen_of(rs);
  return notice_deleted(s);
}
inline void reserve_screen_save(RunState& rs) {
  Screen s = screen_of(rs);
  return reserve_screen_save(s);
}
inline void release_screen_save(RunState& rs) {
  Screen s = screen_of(rs);
  return release_screen_save(s);
}
// Call this before drawing over the rows. For a list with its top edge on row 5 and 10 visible
// items, the chooser saves 12 rows, 5 to 16.
inline void save_rows(RunState& rs, int first, int count) {
  Screen s = screen_of(rs);
  return save_rows(s, first, count);
}
// Names no particular save. open_chooser calls it just before its own save_rows, and close_chooser
// calls it to remove the list.
inline void restore_rows(RunState& rs) {
  Screen s = screen_of(rs);
  return restore_rows(s);
}
inline void flush_typeahead(RunState& rs) {
  Screen s = screen_of(rs);
  return flush_typeahead(s);
}
inline bool escape_pressed(RunState& rs) {
  Screen s = screen_of(rs);
  return escape_pressed(s);
}
inline void pause_ms(RunState& rs, int ms) {
  Screen s = screen_of(rs);
  return pause_ms(s, ms);
}
inline void break_beeps(RunState& rs) {
  Screen s = screen_of(rs);
  return break_beeps(s);
}
inline long seconds_now(RunState& rs) {
  Screen s = screen_of(rs);
  return seconds_now(s);
}
// start is an earlier result of seconds_now; the chooser renews its start at each key to measure
// idle time.
inline long seconds_since(RunState& rs, long start) {
  Screen s = screen_of(rs);
  return seconds_since(s, start);
}
inline void fep_on_if_enabled(RunState& rs) {
  Screen s = screen_of(rs);
  return fep_on_if_enabled(s);
}
// The chooser calls this on opening and fep_on_if_enabled on closing, so a new way out of a list
// must keep the two paired.
inline void fep_off_if_enabled(RunState& rs) {
  Screen s = screen_of(rs);
  return fep_off_if_enabled(s);
}

// serving
inline void serve_and_wait(RunState& rs, const Serving& what, Deadline until = {}) {
  // The default for until has to stand in this forwarder: three arguments are passed on, so a
  // default in the callee would not come into play.
  Screen s = screen_of(rs);
  return serve_and_wait(s, what, until);
}
inline KeyCode wait_for_key(RunState& rs) {
  Screen s = screen_of(rs);
  return wait_for_key(s);
}

// views
inline void give_way_for_view(RunState& rs) {
  Screen s = screen_of(rs);
  return give_way_for_view(s);
}
inline void restore_layout_after_view(RunState& rs) {
  Screen s = screen_of(rs);
  return restore_layout_after_view(s);
}
inline void view_start_function(RunState& rs) {
  Screen s = screen_of(rs);
  return view_start_function(s);
}
inline void view_end_function(RunState& rs) {
  Screen s = screen_of(rs);
  return view_end_function(s);
}
inline void view_back_function(RunState& rs) {
  Screen s = screen_of(rs);
  return view_back_function(s);
}
inline void view_forward_function(RunState& rs) {
  Screen s = screen_of(rs);
  return view_forward_function(s);
}
inline void view_search_function(RunState& rs) {
  Screen s = screen_of(rs);
  return view_search_function(s);
}
inline void view_copy_function(RunState& rs) {
  Screen s = screen_of(rs);
  return view_copy_function(s);
}
inline void view_close_function(RunState& rs) {
  Screen s = screen_of(rs);
  return view_close_function(s);
}
inline void view_page_back(RunState& rs) {
  Screen s = screen_of(rs);
  return view_page_back(s);
}
inline void view_page_forward(RunState& rs) {
  Screen s = screen_of(rs);
  return view_page_forward(s);
}
// Passes rs.screen itself and no local handle, so a reference into the argument stays valid after
// the return.
inline const ViewOperations& view_operations(const RunState& rs) { return view_operations(rs.screen); }

}  // namespace chat3
