#include "commands/file_view.h"

#include <algorithm>
#include <string>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "commands/view_file.h"
#include "disk/text_lines.h"
#include "files/prompts.h"
#include "screen/backscroll.h"
#include "screen/chooser.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "screen/views.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr int SHOWN_COLUMNS = 79;
constexpr int EDGE_ROW = 15;
constexpr int EDGE_LABEL_COLUMN = 37;
constexpr uint8_t HORIZONTAL_LINE = 0x06;  // line-drawing glyph of the text screen
constexpr int SHIFT_SCROLL_MS = 30;        // pace of the continuous scroll while Shift is held
constexpr std::string_view NO_SUCH_FILE = "ファイルが有りません"_sjis;
constexpr std::string_view SEARCHING = "検索中(ESC=中止)"_sjis;
constexpr std::string_view HELP_FILE = "CHAT3.HLP";
constexpr std::string_view KEY_FILE = "CHAT3.KEY";

CommandsState& view(RunState& rs) { return rs.commands; }

void close_view_file(RunState& rs) {
  int& h = view(rs).view_file;
  if (h >= 0) close_file(rs.platform, h);
  h = -1;
}

void show_line_at(RunState& rs, int row, std::string_view text) {
  Platform& p = rs.platform;
  at(p, row, 1);
  put_text(p, fit_line(text, SHOWN_COLUMNS).piece.view());
  erase_to_end_of_row(p);
}

void draw_edge(RunState& rs) {
  Platform& p = rs.platform;
  at(p, EDGE_ROW, 1);
  set_attribute(p, colour_attr(rs, YELLOW));
  put_text(p, std::string(SCREEN_COLS, static_cast<char>(HORIZONTAL_LINE)));
  at(p, EDGE_ROW, EDGE_LABEL_COLUMN);
  put_text(p, " file ");
  set_normal(p);
}

// Rows 1 to 14 from the file position on.
void fill_view(RunState& rs) {
  CommandsState& v = view(rs);
  v.lines_shown = 0;
  v.at_top = false;
  LineText line;
  while (v.lines_shown < VIEW_ROWS && next_view_line(rs, line)) {
    ++v.lines_shown;
    show_line_at(rs, v.lines_shown, line.view());
  }
  if (v.lines_shown < VIEW_ROWS) erase_rows(rs.platform, v.lines_shown + 1, VIEW_ROWS - v.lines_shown);
}

void to_file_start(RunState& rs) {
  seek_file(rs.platform, view(rs).view_file, 0);
  fill_view(rs);
}

// The file position after the last line shown.
void stand_after_last(RunState& rs) {
  CommandsState& v = view(rs);
  if (!v.at_top) return;
  LineText line;
  for (int i = 0; i < v.lines_shown; ++i) next_view_line(rs, line);
  v.at_top = false;
}

bool file_is_text(RunState& rs, int h) {
  Platform& p = rs.platform;
  char first[TEXT_TEST_BYTES];
  seek_file(p, h, 0);
  const int n = read_bytes(p, h, first, TEXT_TEST_BYTES);
  seek_file(p, h, 0);
  return n >= 0 && looks_like_text(std::string_view(first, static_cast<size_t>(n)));
}

// The file of handle h becomes the shown one, from its start; false (bell, h closed, the view
// as it was) when it is not text.
bool show_file(RunState& rs, int h) {
  if (!file_is_text(rs, h)) {
    close_file(rs.platform, h);
    bell(rs.platform);
    return false;
  }
  close_view_file(rs);
  view(rs).view_file = h;
  if (rs.screen.view_mode == ViewMode::none) give_way_for_view(rs);
  rs.screen.view_mode = ViewMode::file_view;
  to_file_start(rs);
  draw_edge(rs);
  return true;
}

// The view gives the display area back.
void leave_file_view(RunState& rs) {
  close_view_file(rs);
  leave_view(rs);
  restore_layout_after_view(rs);
}

// Picks files until one is shown or the chooser is cancelled.
void choose_and_show(RunState& rs) {
  Platform& p = rs.platform;
  const auto [row, col] = popup_position(rs, 14);
  for (;;) {
    Screen screen = screen_of(rs);
    const PathAnswer answer = file_chooser(rs.files.chooser, rs.disk, screen, rs.paths.program_dir.view(), row, col);
    if (!answer.accepted) return close_file_view(rs);
    const int h = open_file(p, answer.path.view(), OpenMode::read);
    if (h < 0) {
      const bool too_big = pending_error(p) == TEXT_FILE_TOO_BIG;
      clear_error(p);
      message_box(rs, too_big ? TEXT_FILE_TOO_BIG : NO_SUCH_FILE);
      continue;
    }
    if (!show_file(rs, h)) continue;
    view(rs).reopen_chooser = true;
    return;
  }
}

void file_to_start(RunState& rs) {
  if (!file_shown(rs)) return;
  to_file_start(rs);
  draw_edge(rs);
}

// A view shorter than 14 rows already shows the end.
void file_to_end(RunState& rs) {
  if (!file_shown(rs) || view(rs).lines_shown != VIEW_ROWS) return;
  Platform& p = rs.platform;
  const int h = view(rs).view_file;
  seek_file(p, h, file_size(p, h));
  move_back_lines(rs, VIEW_ROWS);
  fill_view(rs);
}

// One line scrolled in at row 1; false at the start of the file.
bool step_back(RunState& rs) {
  CommandsState& v = view(rs);
  LineText line;
  if (!previous_view_line(rs, line)) return false;
  scroll_down(rs.platform, 1, VIEW_ROWS);
  show_line_at(rs, 1, line.view());
  v.lines_shown = std::min(v.lines_shown + 1, VIEW_ROWS);
  return true;
}

// One line scrolled in at row 14, or a blank row past the end; false once a single line is
// left.
bool step_forward(RunState& rs) {
  CommandsState& v = view(rs);
  if (v.lines_shown <= 1) return false;
  scroll_up(rs.platform, 1, VIEW_ROWS);
  LineText line;
  if (next_view_line(rs, line)) show_line_at(rs, VIEW_ROWS, line.view());
  else --v.lines_shown;
  return true;
}

// One step, then on while Shift is held; received lines go on arriving below the view.
void scroll(RunState& rs, bool (*step)(RunState&)) {
  while (step(rs) && shift_key_held(rs.platform))
    serve_and_wait(rs, {.line = LineService::take_and_wait}, Deadline::after(SHIFT_SCROLL_MS));
  flush_typeahead(rs);
}

void file_line_back(RunState& rs) {
  if (!file_shown(rs)) return;
  hide_pointer(rs);
  stand_before_top(rs);
  scroll(rs, step_back);
}

void file_line_forward(RunState& rs) {
  if (!file_shown(rs)) return;
  hide_pointer(rs);
  stand_after_last(rs);
  scroll(rs, step_forward);
}

// The mouse pages by twelve lines.
void file_page_back(RunState& rs) {
  if (!file_shown(rs)) return;
  stand_before_top(rs);
  for (int i = 0; i < PAGE && step_back(rs); ++i) {
  }
  reset_mouse_input(rs);
}

void file_page_forward(RunState& rs) {
  if (!file_shown(rs)) return;
  stand_after_last(rs);
  for (int i = 0; i < PAGE && step_forward(rs); ++i) {
  }
  reset_mouse_input(rs);
}

// From the line after the top one, so that searching again finds the next occurrence.
void search_file(RunState& rs, std::string_view text) {
  if (!file_shown(rs)) return;
  open_status_box(rs, SEARCHING);
  stand_before_top(rs);
  LineText line;
  if (next_view_line(rs, line)) {
    int read = 1;
    bool found = false;
    while (!escape_pressed(rs) && next_view_line(rs, line)) {
      ++read;
      if (contains_text(line.view(), text)) {
        found = true;
        break;
      }
    }
    if (found) {
      move_back_lines(rs, 1);
      fill_view(rs);
    } else {
      move_back_lines(rs, read);
    }
  }
  close_status_box(rs);
  flush_typeahead(rs);
}

void copy_file_line(RunState& rs) {
  if (!file_shown(rs)) return;
  stand_before_top(rs);
  LineText line;
  if (!next_view_line(rs, line)) return;
  move_back_lines(rs, 1);
  type_ahead(rs.platform, fit_line(line.view(), SHOWN_COLUMNS).piece.view());
}

// Closing a view that came from the chooser offers the chooser again.
void close_shown_file(RunState& rs) {
  close_view_file(rs);
  if (view(rs).reopen_chooser) return choose_and_show(rs);
  leave_file_view(rs);
}

// The view's context is the run state the program installs with the hooks.
template <void (*F)(RunState&)>
void on_run(Screen&, void* run) {
  F(*static_cast<RunState*>(run));
}

constexpr ViewOperations FILE_VIEW = {
    .to_start = on_run<file_to_start>,
    .to_end = on_run<file_to_end>,
    .line_back = on_run<file_line_back>,
    .line_forward = on_run<file_line_forward>,
    .page_back = on_run<file_page_back>,
    .page_forward = on_run<file_page_forward>,
    .search = [](Screen&, void* run, std::string_view text) { search_file(*static_cast<RunState*>(run), text); },
    .copy_top_line = on_run<copy_file_line>,
    .close = on_run<close_shown_file>,
};

int open_in_program_dir(RunState& rs, std::string_view name) {
  std::string path(rs.paths.program_dir.view());
  path += name;
  return open_file(rs.platform, path, OpenMode::read);
}

}  // namespace

bool file_shown(const RunState& rs) { return rs.screen.view_mode == ViewMode::file_view && rs.commands.view_file >= 0; }

// A refused line counts, without text.
bool next_view_line(RunState& rs, LineText& line) {
  return next_text_line(rs.platform, view(rs).view_file, line) != LineStep::none;
}

bool previous_view_line(RunState& rs, LineText& line) {
  return previous_text_line(rs.platform, view(rs).view_file, line) != LineStep::none;
}

void move_back_lines(RunState& rs, int n) {
  LineText line;
  for (int i = 0; i < n; ++i)
    if (!previous_view_line(rs, line)) return;
}

void stand_before_top(RunState& rs) {
  CommandsState& v = view(rs);
  if (v.at_top) return;
  move_back_lines(rs, v.lines_shown);
  v.at_top = true;
}

bool looks_like_text(std::string_view first_bytes) {
  first_bytes = first_bytes.substr(0, TEXT_TEST_BYTES);
  const auto controls = std::count_if(first_bytes.begin(), first_bytes.end(), [](char ch) {
    const auto b = static_cast<uint8_t>(ch);
    return b <= 8 || (b >= 14 && b <= 31);
  });
  return controls <= MAX_CONTROL_BYTES;
}

const ViewOperations& file_view_operations() { return FILE_VIEW; }

void choose_file_function(RunState& rs) {
  hide_pointer(rs);
  flush_input(rs);
  choose_and_show(rs);
}

void help_function(RunState& rs) {
  Platform& p = rs.platform;
  hide_pointer(rs);
  flush_input(rs);
  int h = open_in_program_dir(rs, HELP_FILE);
  if (h < 0) {
    clear_error(p);
    h = open_in_program_dir(rs, KEY_FILE);
  }
  if (h < 0) {
    report_pending_error(rs);
    return close_file_view(rs);
  }
  show_file(rs, h);
}

void close_file_view(RunState& rs) {
  view(rs).reopen_chooser = false;
  if (rs.screen.view_mode == ViewMode::file_view) leave_file_view(rs);
}

}  // namespace chat3
