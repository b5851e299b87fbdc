#include "screen/views.h"

#include "base/text_scan.h"
#include "screen/backscroll.h"
#include "screen/line_editor.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

void search_backscroll_view(RunState& rs, std::string_view text) {
  if (!search_backscroll(rs, text)) return;
  if (rs.view_mode == ViewMode::none) give_way_for_view(rs);
  show_found_line(rs);
}

void close_backscroll_view(RunState& rs) {
  leave_view(rs);
  restore_layout_after_view(rs);
}

// The moves open the backscroll view from the display area when it holds lines.
void before_backscroll_move(RunState& rs) {
  if (rs.view_mode == ViewMode::none && rs.screen.backscroll.reserved) give_way_for_view(rs);
}

void copy_backscroll_line(RunState& rs) {
  const BackscrollText text = view_top_line(rs);
  if (is_command_response(text.view())) {
    bell(rs.platform);
    return;
  }
  type_ahead(rs.platform, text.view());
}

void nothing(RunState&) {}

constexpr ViewOperations BACKSCROLL_VIEW = {
    .to_start = view_start,
    .to_end = view_end,
    .line_back = line_back,
    .line_forward = line_forward,
    .page_back = page_back,
    .page_forward = page_forward,
    .search = search_backscroll_view,
    .copy_top_line = copy_backscroll_line,
    .close = close_backscroll_view,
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
    .search = [](RunState&, std::string_view) {},
    .copy_top_line = nothing,
    .close = close_backscroll_view,
};

// Function 16 goes to the start and 17 to the end; Shift turns each into the other.
void to_start_or_end(RunState& rs, bool start) {
  const ViewOperations& v = view_operations(rs);
  if (rs.view_mode == ViewMode::none || v.to_start == nullptr) return;
  hide_pointer(rs);
  if (shift_down(rs.platform)) start = !start;
  (start ? v.to_start : v.to_end)(rs);
}

}  // namespace

void give_way_for_view(RunState& rs) {
  if (rs.hooks.give_way_to_single_area) rs.hooks.give_way_to_single_area(rs);
}

void restore_layout_after_view(RunState& rs) {
  if (rs.hooks.restore_layout) rs.hooks.restore_layout(rs);
}

const ViewOperations& view_operations(const RunState& rs) {
  switch (rs.view_mode) {
    case ViewMode::none:
    case ViewMode::backscroll: return BACKSCROLL_VIEW;
    case ViewMode::file_view: return rs.hooks.file_view ? *rs.hooks.file_view : NO_FILE_VIEW;
  }
  return BACKSCROLL_VIEW;
}

void view_start_function(RunState& rs) { to_start_or_end(rs, true); }

void view_end_function(RunState& rs) { to_start_or_end(rs, false); }

void view_back_function(RunState& rs) {
  hide_pointer(rs);
  before_backscroll_move(rs);
  view_operations(rs).line_back(rs);
}

void view_forward_function(RunState& rs) {
  hide_pointer(rs);
  before_backscroll_move(rs);
  view_operations(rs).line_forward(rs);
}

void view_page_back(RunState& rs) {
  before_backscroll_move(rs);
  view_operations(rs).page_back(rs);
}

void view_page_forward(RunState& rs) {
  before_backscroll_move(rs);
  view_operations(rs).page_forward(rs);
}

void view_search_function(RunState& rs) {
  const auto line = input_line_text(rs);
  const std::string_view text = trim_separators(line.view());
  if (text.empty() || text.size() > LINE_TEXT) return;
  hide_pointer(rs);
  view_operations(rs).search(rs, text);
}

void view_copy_function(RunState& rs) {
  hide_pointer(rs);
  flush_input(rs);
  view_operations(rs).copy_top_line(rs);
}

void view_close_function(RunState& rs) {
  if (rs.view_mode == ViewMode::none) return;
  hide_pointer(rs);
  view_operations(rs).close(rs);
  flush_typeahead(rs);
}

}  // namespace chat3
