#include "screen/views.h"

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "screen/backscroll.h"
#include "screen/geometry.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/screen.h"

namespace chat3 {
namespace {

constexpr int MARK_COLUMN = 77;
constexpr std::string_view LINES_MARK = "新着"_sjis;
constexpr std::string_view FOR_USER_MARK = "指名"_sjis;
constexpr uint8_t FOR_USER_MARK_ATTR = 0x4F;  // bright white on red, as the offline sign

}  // namespace

void draw_separator_line(Screen& screen, int col, int n) {
  Platform& p = screen.platform;
  at(p, separator_row(p), col);
  set_attribute(p, colour_attr(screen.state.popups, YELLOW));
  put_text(p, std::string(static_cast<size_t>(n), static_cast<char>(FRAME_HORIZONTAL)));
}

namespace {

// The user has looked: the separator row is whole again where a view still shows it.
void clear_behind_mark(Screen& screen) {
  BehindViewState& b = screen.state.behind;
  if (!b.lines) return;
  b = {};
  if (screen.state.view_mode == ViewMode::none) return;
  draw_separator_line(screen, MARK_COLUMN, static_cast<int>(LINES_MARK.size()));
  set_normal(screen.platform);
}

// The view's rows show the newest lines kept, or the end of the backscroll before them.
bool backscroll_view_at_end(const BackscrollState& b, int area) {
  if (b.slot_count == 0) return true;
  const int end = ((b.head - area) % b.slot_count + b.slot_count) % b.slot_count;
  return (b.view_top - end + b.slot_count) % b.slot_count < area;
}

void search_backscroll_view(Screen& screen, std::string_view text) {
  if (!search_backscroll(screen, text)) return;
  if (screen.state.view_mode == ViewMode::none) give_way_for_view(screen);
  show_found_line(screen);
}

void close_backscroll_view(Screen& screen) {
  leave_view(screen);
  restore_layout_after_view(screen);
}

// The moves open the backscroll view from the display area when it holds lines.
void before_backscroll_move(Screen& screen) {
  if (screen.state.view_mode == ViewMode::none && screen.state.backscroll.reserved) give_way_for_view(screen);
}

void copy_backscroll_line(Screen& screen) {
  const BackscrollText text = view_top_line(screen);
  if (is_command_response(text.view())) {
    bell(screen.platform);
    return;
  }
  type_ahead(screen.platform, text.view());
}

void nothing(Screen&, void*) {}

// A backscroll function as a view operation: the backscroll is the screen level's own. A
// view that comes to its end has shown what arrived behind it.
template <void (*F)(Screen&)>
void backscroll_op(Screen& screen, void*) {
  F(screen);
  if (screen.state.view_mode == ViewMode::backscroll && backscroll_view_at_end(screen.state.backscroll, area_rows(screen.platform)))
    clear_behind_mark(screen);
}

constexpr ViewOperations BACKSCROLL_VIEW = {
    .to_start = backscroll_op<view_start>,
    .to_end = backscroll_op<view_end>,
    .line_back = backscroll_op<line_back>,
    .line_forward = backscroll_op<line_forward>,
    .page_back = backscroll_op<page_back>,
    .page_forward = backscroll_op<page_forward>,
    .search = [](Screen& screen, void*, std::string_view text) { search_backscroll_view(screen, text); },
    .copy_top_line = backscroll_op<copy_backscroll_line>,
    .close = backscroll_op<close_backscroll_view>,
};

// A file view left open with nothing behind it (the program did not install its
// operations): it only closes.
constexpr ViewOperations NO_FILE_VIEW = {
    .to_start = nullptr,
    .to_end = nullptr,
    .line_back = nothing,
    .line_forward = nothing,
    .page_back = nothing,
    .page_forward = nothing,
    .search = [](Screen&, void*, std::string_view) {},
    .copy_top_line = nothing,
    .close = backscroll_op<close_backscroll_view>,
};

// Function 16 goes to the start and 17 to the end; Shift turns each into the other.
void to_start_or_end(Screen& screen, bool start) {
  const ViewOperations& v = view_operations(screen.state);
  if (screen.state.view_mode == ViewMode::none || v.to_start == nullptr) return;
  hide_pointer(screen);
  if (shift_down(screen.platform)) start = !start;
  (start ? v.to_start : v.to_end)(screen, screen.state.hooks.context);
}

}  // namespace

void note_line_behind_view(Screen& screen, bool for_user) {
  if (screen.state.view_mode == ViewMode::none) return;
  BehindViewState& b = screen.state.behind;
  b.lines = true;
  b.for_user = b.for_user || for_user;
  // Drawn each time: a view that drew its separator row anew has covered the mark.
  draw_behind_mark(screen);
}

void draw_behind_mark(Screen& screen) {
  const BehindViewState& b = screen.state.behind;
  if (!b.lines || screen.state.view_mode == ViewMode::none) return;
  Platform& p = screen.platform;
  at(p, separator_row(p), MARK_COLUMN);
  set_attribute(p, b.for_user ? FOR_USER_MARK_ATTR : reverse_attr(screen.state.popups, YELLOW));
  put_text(p, b.for_user ? FOR_USER_MARK : LINES_MARK);
  set_normal(p);
}

void give_way_for_view(Screen& screen) {
  if (const auto& h = screen.state.hooks; h.give_way_to_single_area) h.give_way_to_single_area(h.context);
}

void restore_layout_after_view(Screen& screen) {
  if (const auto& h = screen.state.hooks; h.restore_layout) h.restore_layout(h.context);
}

const ViewOperations& view_operations(const ScreenState& screen) {
  switch (screen.view_mode) {
    case ViewMode::none:
    case ViewMode::backscroll: return BACKSCROLL_VIEW;
    case ViewMode::file_view: return screen.hooks.file_view ? *screen.hooks.file_view : NO_FILE_VIEW;
  }
  return BACKSCROLL_VIEW;
}

void view_start_function(Screen& screen) { to_start_or_end(screen, true); }

void view_end_function(Screen& screen) { to_start_or_end(screen, false); }

void view_back_function(Screen& screen) {
  hide_pointer(screen);
  before_backscroll_move(screen);
  view_operations(screen.state).line_back(screen, screen.state.hooks.context);
}

void view_forward_function(Screen& screen) {
  hide_pointer(screen);
  before_backscroll_move(screen);
  view_operations(screen.state).line_forward(screen, screen.state.hooks.context);
}

void view_page_back(Screen& screen) {
  before_backscroll_move(screen);
  view_operations(screen.state).page_back(screen, screen.state.hooks.context);
}

void view_page_forward(Screen& screen) {
  before_backscroll_move(screen);
  view_operations(screen.state).page_forward(screen, screen.state.hooks.context);
}

void view_search_function(Screen& screen) {
  const auto line = input_line_text(screen);
  const std::string_view text = trim_separators(line.view());
  if (text.empty() || text.size() > LINE_TEXT) return;
  hide_pointer(screen);
  view_operations(screen.state).search(screen, screen.state.hooks.context, text);
}

void view_copy_function(Screen& screen) {
  hide_pointer(screen);
  flush_input(screen);
  view_operations(screen.state).copy_top_line(screen, screen.state.hooks.context);
}

void view_close_function(Screen& screen) {
  if (screen.state.view_mode == ViewMode::none) return;
  hide_pointer(screen);
  view_operations(screen.state).close(screen, screen.state.hooks.context);
  flush_typeahead(screen);
}

}  // namespace chat3
