#include "commands/file_view.h"

#include <algorithm>
#include <string>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "commands/view_file.h"
#include "disk/text_lines.h"
#include "files/prompts.h"
#include "platform/system.h"
#include "screen/backscroll.h"
#include "screen/chooser.h"
#include "screen/geometry.h"
#include "screen/pointer.h"
#include "screen/popups.h"
#include "screen/serving.h"
#include "screen/views.h"

namespace chat3 {
namespace {

constexpr int SHOWN_COLUMNS = 79;
constexpr int EDGE_LABEL_COLUMN = 37;
constexpr int SHIFT_SCROLL_MS = 30;        // pace of the continuous scroll while Shift is held
constexpr std::string_view NO_SUCH_FILE = "ファイルが有りません"_sjis;
constexpr std::string_view SEARCHING = "検索中(ESC=中止)"_sjis;
constexpr std::string_view FILE_SHRANK = "ファイルが短くなりました。表示を閉じます。"_sjis;
constexpr std::string_view FILE_REPLACED = "ファイルが置き換えられました。表示を閉じます。"_sjis;
constexpr int64_t ESCAPE_LOOK_MS = 20;  // a search looks at the keyboard no oftener
constexpr size_t SEARCH_SLICE_BYTES = 256 * 1024;  // searched between two looks at the clock
constexpr std::string_view HELP_FILE = "CHAT3.HLP";
constexpr std::string_view KEY_FILE = "CHAT3.KEY";

void close_view_file(CommandsState& c, Platform& p) {
  if (c.view_file >= 0) close_file(p, c.view_file);
  c.view_file = -1;
}

void show_line_at(Platform& p, int row, std::string_view text) {
  at(p, row, 1);
  put_text(p, fit_line(text, SHOWN_COLUMNS).piece.view());
  erase_to_end_of_row(p);
}

void draw_edge(Screen& screen) {
  Platform& p = screen.platform;
  draw_separator_line(screen, 1, SCREEN_COLS);
  at(p, separator_row(p), EDGE_LABEL_COLUMN);
  put_text(p, " file ");
  set_normal(p);
}

// The view's rows from the file position on.
void fill_view(CommandsState& c, Platform& p) {
  const int rows = view_rows(p);
  c.lines_shown = 0;
  c.at_top = false;
  LineText line;
  while (c.lines_shown < rows && next_view_line(c, p, line)) {
    ++c.lines_shown;
    show_line_at(p, c.lines_shown, line.view());
  }
  if (c.lines_shown < rows) erase_rows(p, c.lines_shown + 1, rows - c.lines_shown);
}

void to_file_start(CommandsState& c, Platform& p) {
  seek_file(p, c.view_file, 0);
  fill_view(c, p);
}

// The file position after the last line shown.
void stand_after_last(CommandsState& c, Platform& p) {
  if (!c.at_top) return;
  LineText line;
  for (int i = 0; i < c.lines_shown; ++i) next_view_line(c, p, line);
  c.at_top = false;
}

bool file_is_text(Platform& p, int h) {
  char first[TEXT_TEST_BYTES];
  seek_file(p, h, 0);
  const int n = read_bytes(p, h, first, TEXT_TEST_BYTES);
  seek_file(p, h, 0);
  return n >= 0 && looks_like_text(std::string_view(first, static_cast<size_t>(n)));
}

// The file of handle h becomes the shown one, from its start; false (bell, h closed, the view
// as it was) when it is not text.
bool show_file(CommandsState& c, Screen& screen, int h) {
  Platform& p = screen.platform;
  if (!file_is_text(p, h)) {
    close_file(p, h);
    bell(p);
    return false;
  }
  close_view_file(c, p);
  c.view_file = h;
  if (screen.state.view_mode == ViewMode::none) give_way_for_view(screen);
  screen.state.view_mode = ViewMode::file_view;
  to_file_start(c, p);
  draw_edge(screen);
  return true;
}

// The view gives the display area back.
void leave_file_view(CommandsState& c, Screen& screen) {
  close_view_file(c, screen.platform);
  leave_view(screen);
  restore_layout_after_view(screen);
}

// Picks files until one is shown or the chooser is cancelled.
void choose_and_show(CommandsState& c, FileChooserState& chooser, DiskState& disk, Screen& screen,
                     KeyTableView key_table, std::string_view program_dir) {
  Platform& p = screen.platform;
  const auto [row, col] = popup_position(screen.platform, key_table, 14);
  for (;;) {
    const PathAnswer answer = file_chooser(chooser, disk, screen, program_dir, row, col);
    if (!answer.accepted) return close_file_view(c, screen);
    const int h = open_file(p, answer.path.view(), OpenMode::read);
    if (h < 0) {
      const bool too_big = pending_error(p) == TEXT_FILE_TOO_BIG;
      clear_error(p);
      message_box(screen, too_big ? TEXT_FILE_TOO_BIG : NO_SUCH_FILE);
      continue;
    }
    if (!show_file(c, screen, h)) continue;
    c.reopen_chooser = true;
    return;
  }
}

// One line scrolled in at row 1; false at the start of the file.
bool step_back(CommandsState& c, Platform& p) {
  LineText line;
  if (!previous_view_line(c, p, line)) return false;
  scroll_down(p, 1, view_rows(p));
  show_line_at(p, 1, line.view());
  c.lines_shown = std::min(c.lines_shown + 1, view_rows(p));
  return true;
}

// One line scrolled in at the view's last row, or a blank row past the end; false once a single line is
// left.
bool step_forward(CommandsState& c, Platform& p) {
  if (c.lines_shown <= 1) return false;
  scroll_up(p, 1, view_rows(p));
  LineText line;
  if (next_view_line(c, p, line)) show_line_at(p, view_rows(p), line.view());
  else --c.lines_shown;
  return true;
}

// One step, then on while Shift is held; received lines go on arriving below the view.
void scroll(CommandsState& c, Screen& screen, bool (*step)(CommandsState&, Platform&)) {
  while (step(c, screen.platform) && shift_key_held(screen.platform))
    serve_and_wait(screen, {.line = LineService::take_and_wait}, Deadline::after(SHIFT_SCROLL_MS));
  flush_typeahead(screen);
}

// Escape pressed, looked for once at the start and then once every ESCAPE_LOOK_MS of work:
// a look is a system call, dearer than the comparisons of many lines.
bool escape_due(Screen& screen, int64_t& looked) {
  const int64_t now = now_ms(screen.platform);
  if (looked != INT64_MIN && now - looked < ESCAPE_LOOK_MS) return false;
  looked = now;
  return escape_pressed(screen);
}

int open_in_program_dir(Platform& p, std::string_view program_dir, std::string_view name) {
  std::string path(program_dir);
  path += name;
  return open_file(p, path, OpenMode::read);
}

}  // namespace

bool file_shown(const CommandsState& c, const ScreenState& screen) {
  return screen.view_mode == ViewMode::file_view && c.view_file >= 0;
}

namespace {

// The file's last rows, its size just asked.
void show_file_end(CommandsState& c, Platform& p, int64_t size) {
  seek_file(p, c.view_file, size);
  move_back_lines(c, p, view_rows(p));
  fill_view(c, p);
}

// Shown, and still the file it was: a file cut short under the view is never read past its
// new end, and one replaced is not shown for the new; the view closes and says why.
bool file_still_shown(CommandsState& c, Screen& screen) {
  if (!file_shown(c, screen.state)) return false;
  Platform& p = screen.platform;
  const FileChange change = file_change(p, c.view_file);
  if (change == FileChange::none) return true;
  close_file_view(c, screen);
  message_box(screen, change == FileChange::shrank ? FILE_SHRANK : FILE_REPLACED);
  return false;
}

}  // namespace

// A refused line counts, without text.
bool next_view_line(CommandsState& c, Platform& p, LineText& line) {
  return next_text_line(p, c.view_file, line) != LineStep::none;
}

bool previous_view_line(CommandsState& c, Platform& p, LineText& line) {
  return previous_text_line(p, c.view_file, line) != LineStep::none;
}

void move_back_lines(CommandsState& c, Platform& p, int n) {
  LineText line;
  for (int i = 0; i < n; ++i)
    if (!previous_view_line(c, p, line)) return;
}

void stand_before_top(CommandsState& c, Platform& p) {
  if (c.at_top) return;
  move_back_lines(c, p, c.lines_shown);
  c.at_top = true;
}

bool looks_like_text(std::string_view first_bytes) {
  first_bytes = first_bytes.substr(0, TEXT_TEST_BYTES);
  const auto controls = std::count_if(first_bytes.begin(), first_bytes.end(), [](char ch) {
    const auto b = static_cast<uint8_t>(ch);
    return b <= 8 || (b >= 14 && b <= 31);
  });
  return controls <= MAX_CONTROL_BYTES;
}

void file_to_start(CommandsState& c, Screen& screen) {
  if (!file_still_shown(c, screen)) return;
  to_file_start(c, screen.platform);
  draw_edge(screen);
}

// A view with fewer lines than rows already shows the end.
void file_to_end(CommandsState& c, Screen& screen) {
  if (!file_still_shown(c, screen) || c.lines_shown != view_rows(screen.platform)) return;
  show_file_end(c, screen.platform, file_size(screen.platform, c.view_file));
}

void file_line_back(CommandsState& c, Screen& screen) {
  if (!file_still_shown(c, screen)) return;
  hide_pointer(screen);
  stand_before_top(c, screen.platform);
  scroll(c, screen, step_back);
}

void file_line_forward(CommandsState& c, Screen& screen) {
  if (!file_still_shown(c, screen)) return;
  hide_pointer(screen);
  stand_after_last(c, screen.platform);
  scroll(c, screen, step_forward);
}

// The mouse pages by twelve lines.
void file_page_back(CommandsState& c, Screen& screen) {
  if (!file_still_shown(c, screen)) return;
  stand_before_top(c, screen.platform);
  for (int i = 0; i < PAGE && step_back(c, screen.platform); ++i) {
  }
  reset_mouse_input(screen);
}

void file_page_forward(CommandsState& c, Screen& screen) {
  if (!file_still_shown(c, screen)) return;
  stand_after_last(c, screen.platform);
  for (int i = 0; i < PAGE && step_forward(c, screen.platform); ++i) {
  }
  reset_mouse_input(screen);
}

// From the line after the top one, so that searching again finds the next occurrence.
void search_file(CommandsState& c, Screen& screen, std::string_view text) {
  if (!file_still_shown(c, screen)) return;
  Platform& p = screen.platform;
  open_status_box(screen, SEARCHING);
  stand_before_top(c, p);
  const int64_t before_top = file_position(p, c.view_file);
  LineText line;
  if (next_view_line(c, p, line)) {
    FindStep step = FindStep::more;
    int64_t looked = INT64_MIN;
    while (step == FindStep::more && !escape_due(screen, looked))
      step = find_line_with(p, c.view_file, text, SEARCH_SLICE_BYTES);
    if (step == FindStep::found) fill_view(c, p);
    else seek_file(p, c.view_file, before_top);
  }
  close_status_box(screen);
  flush_typeahead(screen);
}

void copy_file_line(CommandsState& c, Screen& screen) {
  if (!file_still_shown(c, screen)) return;
  Platform& p = screen.platform;
  stand_before_top(c, p);
  LineText line;
  if (!next_view_line(c, p, line)) return;
  move_back_lines(c, p, 1);
  type_ahead(p, fit_line(line.view(), SHOWN_COLUMNS).piece.view());
}

void close_shown_file(CommandsState& c, FileChooserState& chooser, DiskState& disk, Screen& screen,
                      KeyTableView key_table, std::string_view program_dir) {
  close_view_file(c, screen.platform);
  if (c.reopen_chooser) return choose_and_show(c, chooser, disk, screen, key_table, program_dir);
  leave_file_view(c, screen);
}

void choose_file_function(CommandsState& c, FileChooserState& chooser, DiskState& disk, Screen& screen,
                          KeyTableView key_table, std::string_view program_dir) {
  hide_pointer(screen);
  flush_input(screen);
  choose_and_show(c, chooser, disk, screen, key_table, program_dir);
}

void help_function(CommandsState& c, Screen& screen, std::string_view program_dir) {
  Platform& p = screen.platform;
  hide_pointer(screen);
  flush_input(screen);
  int h = open_in_program_dir(p, program_dir, HELP_FILE);
  if (h < 0) {
    clear_error(p);
    h = open_in_program_dir(p, program_dir, KEY_FILE);
  }
  if (h < 0) {
    report_pending_error(screen);
    return close_file_view(c, screen);
  }
  show_file(c, screen, h);
}

void follow_file_end(CommandsState& c, Screen& screen) {
  if (!file_shown(c, screen.state)) return;
  Platform& p = screen.platform;
  stand_after_last(c, p);
  if (!at_read_end(p, c.view_file)) return;
  const int64_t shown_end = file_position(p, c.view_file);
  // A file cut short is left to the next key, which says so.
  const int64_t size = file_size(p, c.view_file);
  if (size <= shown_end) return;
  show_file_end(c, p, size);
}

void redraw_file_view(CommandsState& c, Screen& screen) {
  if (!file_shown(c, screen.state)) return;
  Platform& p = screen.platform;
  stand_before_top(c, p);
  fill_view(c, p);
  draw_edge(screen);
  redraw_live_rows(screen);
  draw_behind_mark(screen);
}

void close_file_view(CommandsState& c, Screen& screen) {
  c.reopen_chooser = false;
  if (screen.state.view_mode == ViewMode::file_view) leave_file_view(c, screen);
}

}  // namespace chat3
