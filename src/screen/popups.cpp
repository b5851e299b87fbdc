// Pop-up boxes and the small screen, key and clock helpers.
#include "screen/popups.h"

#include "base/errors.h"
#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "platform/charset.h"
#include "screen/geometry.h"
#include "screen/pointer.h"
#include "screen/serving.h"
#include "screen/screen.h"

namespace chat3 {
namespace {

// Draws short-lived boxes over the rows around the input line and puts back what they covered, and
// holds helpers for colours, clock and keys. The status box saves one row and counts nested
// openings; message_box saves three rows, waits and restores them itself; save_rows and
// restore_rows keep a larger block, one at a time. Waiting goes through pause_ms, which keeps
// serving the program meanwhile. Box widths are counted in bytes, which match columns in Shift
// JIS.
constexpr std::string_view WIDE_BLANK = "　"_sjis;
constexpr std::string_view TEXT_REGISTERED = "登録"_sjis;
constexpr std::string_view TEXT_DELETED = "削除"_sjis;
constexpr std::string_view TEXT_VRAM_ERROR = "ＶＲＡＭ退避エラー"_sjis;
constexpr std::string_view TEXT_NO_MEMORY = "メモリ不足で起動できません。"_sjis;

constexpr size_t SCREEN_SAVE_BYTES = MAX_SCREEN_ROWS * 2 * SCREEN_COLS;  // every row of the tallest screen
constexpr int MESSAGE_MS = 1000;
constexpr int NOTICE_MS = 500;
constexpr int BREAK_PAUSE_MS = 200;  // between the two beeps of Ctrl-Break

}  // namespace

// serve_and_wait can come back early, so the wait is repeated until the deadline; a null machine
// ends it at once.
void pause_ms(Screen& screen, int ms) {
  Platform& p = screen.platform;
  // Its own deadline, in whole 55 ms ticks: the platform timer may be someone else's.
  const int64_t deadline = now_ms(p) + static_cast<int64_t>(timer_ticks(ms)) * TICK_MS;
  while (now_ms(p) < deadline && p.machine != nullptr) serve_and_wait(screen, {}, Deadline::at(deadline));
}

void break_beeps(Screen& screen) {
  bell(screen.platform);
  pause_ms(screen, BREAK_PAUSE_MS);
  bell(screen.platform);
}

namespace {

// Hiding a hidden cursor again would make the next show_cursor keep it hidden.
void hide_cursor_once(Platform& p) {
  if (p.console.hw_visible) hide_cursor(p);
}

// "　" text "　" from the text cursor.
void put_boxed(Platform& p, std::string_view text) {
  put_text(p, WIDE_BLANK);
  put_text(p, text);
  put_text(p, WIDE_BLANK);
}

}  // namespace

void select_monochrome_colours(Screen& screen) { screen.state.popups.monochrome_set = true; }

uint8_t colour_attr(const PopupState& popups, uint8_t colour) {
  colour &= 0x07;
  // On monochrome the three colours named here turn white; the others keep their value.
  if (popups.monochrome_set && (colour == GREEN || colour == CYAN || colour == YELLOW)) return WHITE;
  return colour;
}

// Moves the colour into the background half: 7 gives 0x70.
uint8_t reverse_attr(const PopupState& popups, uint8_t colour) { return static_cast<uint8_t>(colour_attr(popups, colour) << 4); }

void use_colour(Screen& screen, uint8_t colour) { set_attribute(screen.platform, colour_attr(screen.state.popups, colour)); }

void use_reverse(Screen& screen, uint8_t colour) { set_attribute(screen.platform, reverse_attr(screen.state.popups, colour)); }

uint8_t list_colour(const PopupState& popups) { return popups.monochrome_set ? WHITE : 0x30; }

void draw_list_frame(Screen& screen, int row, int col, int height, int width, std::string_view title) {
  Platform& p = screen.platform;
  erase_box(p, row, col, height, width);
  set_attribute(p, list_colour(screen.state.popups));
  open_window(p, row + 1, col + 1, height - 2, width - 2);
  window_title(p, title);
  set_normal(p);
}

int box_width(int len) { return len + 4; }

int box_left(int len) {
  // A 4-byte text gives width 8 and left 35. The callers start the box one column further on, at
  // 36; texts too long to centre get 1.
  const int left = (78 - box_width(len)) / 2;
  return left < 1 ? 1 : left;
}

void open_status_box(Screen& screen, std::string_view text) {
  auto& s = screen.state.popups;
  Platform& p = screen.platform;
  // An inner opening just counts, so the outer text stays and status_row keeps the row as it was
  // before the box.
  if (++s.status_depth > 1) return;
  hide_pointer(screen);
  s.status_row = save_row(p, input_row(p));
  at(p, input_row(p), box_left(static_cast<int>(text.size())));
  put_char(p, ' ');
  hide_cursor_once(p);
  set_attribute(p, BUSY_ATTR);
  put_boxed(p, text);
  set_normal(p);
}

void close_status_box(Screen& screen) {
  auto& s = screen.state.popups;
  show_cursor(screen.platform);
  if (s.status_depth == 0) return;
  // The outermost close puts the row back: after two openings the first close only counts down.
  if (s.status_depth == 1) restore_row(screen.platform, input_row(screen.platform), s.status_row);
  --s.status_depth;
}

CoveredStatus open_status_box_on_top(Screen& screen, std::string_view text) {
  auto& s = screen.state.popups;
  const CoveredStatus below{s.status_depth, s.status_row};
  // Depth 0 makes open_status_box draw although a box is open. It saves the row with the older box
  // on it, so closing brings that box back.
  s.status_depth = 0;
  open_status_box(screen, text);
  return below;
}

void close_status_box_on_top(Screen& screen, const CoveredStatus& below) {
  // Closes with the upper box's saved row and depth; the older values go back afterwards. The two
  // functions must be paired, last opened first closed.
  close_status_box(screen);
  screen.state.popups.status_depth = below.depth;
  screen.state.popups.status_row = below.row;
}

void message_box(Screen& screen, std::string_view text) {
  Platform& p = screen.platform;
  hide_pointer(screen);
  hide_cursor_once(p);
  // On the input line's rows and the row above them.
  const int top = input_row(p) - 1;
  // At 24 rows these are rows 21 to 23. They are saved before anything is drawn and put back after
  // the pause.
  const RowCells rows[3] = {save_row(p, top), save_row(p, top + 1), save_row(p, top + 2)};
  bell(p);
  const int len = static_cast<int>(text.size());
  const int first = box_left(len) + 1;
  set_attribute(p, MESSAGE_ATTR);
  at(p, top, first);
  blank_columns(p, box_width(len));
  at(p, top + 1, first);
  put_boxed(p, text);
  at(p, top + 2, first);
  blank_columns(p, box_width(len));
  set_normal(p);
  pause_ms(screen, MESSAGE_MS);
  for (int i = 0; i < 3; ++i) restore_row(p, top + i, rows[i]);
}

void show_pending_error(Screen& screen) { message_box(screen, std::string(pending_error(screen.platform))); }

void report_pending_error(Screen& screen) {
  show_pending_error(screen);
  // Cleared after the box, which takes its text from the pending error.
  clear_error(screen.platform);
}

void short_notice(Screen& screen, std::string_view text) {
  open_status_box(screen, text);
  pause_ms(screen, NOTICE_MS);
  close_status_box(screen);
}

void notice_registered(Screen& screen) { short_notice(screen, TEXT_REGISTERED); }

void notice_deleted(Screen& screen) { short_notice(screen, TEXT_DELETED); }

void reserve_screen_save(Screen& screen) {
  auto& s = screen.state.popups;
  if (s.save_reserved) return;
  // Running out of memory here is fatal; a repeated call returns above and keeps the block.
  if (!allocate_block(screen.platform, SCREEN_SAVE_BYTES, s.screen_save)) {
    clear_screen(screen.platform);
    fatal_error(TEXT_NO_MEMORY);
  }
  s.save_reserved = true;
}

void release_screen_save(Screen& screen) {
  auto& s = screen.state.popups;
  if (!s.save_reserved) return;
  release_block(screen.platform, s.screen_save);
  s.save_reserved = false;
  // The saved rows went with the block, so a later restore_rows does nothing.
  s.rows_saved = false;
}

void save_rows(Screen& screen, int first, int count) {
  auto& s = screen.state.popups;
  const int rows = screen.platform.console.rows;
  // One save at a time: a second before restore_rows would overwrite the first, and is fatal. At
  // 24 rows, first 5 with count 20 ends on row 24 and passes; count 21 is fatal.
  if (s.rows_saved || count > rows || count < 0 || first < 1 || first + count - 1 > rows)
    fatal_error(TEXT_VRAM_ERROR);
  // A pop-up used without the start-up (a tool, a test) gets the area on first use.
  reserve_screen_save(screen);
  for (int i = 0; i < count; ++i) {
    const RowCells cells = save_row(screen.platform, first + i);
    std::copy(cells.begin(), cells.end(), s.screen_save.begin() + i * cells.size());
  }
  s.saved_first_row = static_cast<uint16_t>(first);
  s.saved_row_count = static_cast<uint16_t>(count);
  s.rows_saved = true;
}

void restore_rows(Screen& screen) {
  auto& s = screen.state.popups;
  if (!s.rows_saved) return;
  for (int i = 0; i < s.saved_row_count; ++i) {
    RowCells cells;
    std::copy_n(s.screen_save.begin() + i * cells.size(), cells.size(), cells.begin());
    restore_row(screen.platform, s.saved_first_row + i, cells);
  }
  s.rows_saved = false;
}

// Cuts off what fits in width columns; the first character that does not fit stays whole at the
// start of rest. A caller looping on rest needs a width of 7 or more, because a tab at the start
// of a piece takes 7 columns and would otherwise never be passed.
FittedLine fit_line(std::string_view text, int width) {
  FittedLine out;
  // Printable bytes and whole pairs are the piece as they stand: taken in one copy, up to
  // the first byte that needs the reading below.
  const size_t plain_limit = std::min(text.size(), std::min(static_cast<size_t>(std::max(width, 0)), out.piece.capacity));
  size_t i = 0;
  while (i < plain_limit) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (is_lead_byte(b)) {
      // The length is tested before the second byte is read; a pair cut by the limit is left to
      // the loop below.
      if (i + 2 > plain_limit || !is_trail_byte(static_cast<uint8_t>(text[i + 1]))) break;
      i += 2;
    } else if (b >= 32) {
      ++i;
    } else {
      break;
    }
  }
  out.piece.append(text.substr(0, i));
  while (i < text.size()) {
    const KeyCode c = char_at(text, i);
    const int bytes = code_size(c);
    int columns = 1;
    if (bytes == 2 && !is_trail_byte(static_cast<uint8_t>(c & 0xFF))) {
      ++i;  // a lead byte without its trail byte: dropped, and what follows it read on its own
      continue;
    }
    if (bytes == 2) {
      columns = 2;
    } else if (c == '\t') {
      // Stops lie after 7, 15 and 23 columns: with 3 in the piece a tab adds 4 blanks, with 7 it
      // adds 8.
      columns = 8 - (out.piece.size() + 1) % 8;
    } else if (c <= 31) {
      ++i;
      continue;
    }
    if (static_cast<int>(out.piece.size()) + columns > width) break;
    if (c == '\t') {
      for (int k = 0; k < columns; ++k) out.piece.append_char(' ');
    } else {
      out.piece.append_char(c);
    }
    i += bytes;
  }
  out.rest = text.substr(i);
  return out;
}

void flush_typeahead(Screen& screen) {
  Platform& p = screen.platform;
  // One look takes all the terminal has; a look per key would be a system call per key.
  pump(p);
  KeyCode key = 0;
  while (take_queued_key(p, key) || p.keyboard.announced) {
  }
}

bool escape_pressed(Screen& screen) {
  pump(screen.platform);
  KeyCode key = 0;
  // One key is looked at per call, so an Esc behind other keys is not reported by this call.
  return poll_key(screen.platform, key) && key == 27;
}

long seconds_now(Screen& screen) {
  int h = 0, m = 0, s = 0;
  get_time(screen.platform, h, m, s);
  return h * 3600L + m * 60L + s;
}

long seconds_between(long start, long now) {
  const long d = now - start;
  // A negative difference means midnight has passed: 86390 to 10 gives 20. Spans of a day or more
  // lose their whole days.
  return d < 0 ? d + 86400 : d;
}

long seconds_since(Screen& screen, long start) { return seconds_between(start, seconds_now(screen)); }

std::string two_digits(long n) {
  std::string s = std::to_string(n);
  // 7 becomes "07"; longer numbers stay as they are.
  return s.size() == 1 ? "0" + s : s;
}

std::string_view trim_blanks(std::string_view text) { return trim_separators(text); }

bool is_blank_char(KeyCode code) { return is_blank_code(code); }

void fep_on_if_enabled(Screen& screen) {
  // Other values of fep_control leave the FEP as it is.
  if (screen.env.fep_control == 1) fep_on(screen.platform);
}

void fep_off_if_enabled(Screen& screen) {
  if (screen.env.fep_control == 1) fep_off(screen.platform);
}

}  // namespace chat3
