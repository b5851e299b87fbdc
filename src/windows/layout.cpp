#include "windows/layout.h"

#include "base/sjis_literal.h"
#include "base/text_scan.h"

namespace chat3 {
namespace {

constexpr std::string_view COUNT_ERROR = "ウインド数エラー"_sjis;
constexpr std::string_view INDEX_ERROR = "配列要素番号が異常です。"_sjis;
constexpr std::string_view OTHERS_TITLE = "その他大勢 "_sjis;
constexpr std::string_view WIDE_BLANK = "　"_sjis;
constexpr int EMPTY_TITLE_BLANKS = 11;  // as wide as "その他大勢 "
constexpr int TITLE_TAIL_BLANKS = 20;   // wipes what a longer title left

}  // namespace

int height_for_count(int count, int area_rows) {
  const WindowLayout* l = layout_of(count);
  return l ? window_height(*l, area_rows) : 0;
}

int window_top(int count, int area_rows, int w) {
  const WindowLayout* l = layout_of(count);
  return l ? window_top_in(*l, area_rows, w) : 1;
}

int text_rows(int count, int area_rows, int w) {
  if (count == 1) return area_rows;
  const WindowLayout* l = layout_of(count);
  if (!l) return w < count ? -1 : area_rows - 1;  // no such layout: no window height
  return text_rows_in(*l, area_rows, w);
}

int others_entry(int count) {
  const WindowLayout* l = layout_of(count);
  return l ? l->others_entry : 0;
}

int shown_entry(int count, int w) { return w < count ? w : others_entry(count); }

bool entry_visible(int count, int e) { return e < count || (e != 0 && e == others_entry(count)); }

void set_window_count(WindowsState& ws, int n) {
  if (layout_of(n) == nullptr) fatal_error(COUNT_ERROR);
  ws.window_count = static_cast<uint16_t>(n);
}

int window_count(const WindowsState& ws) { return ws.window_count; }

bool is_single_area(const WindowsState& ws) { return ws.window_count == 1; }

WindowEntry& window_entry(WindowsState& ws, int e) {
  if (e < 1 || e > WINDOW_ENTRIES) fatal_error(INDEX_ERROR);
  return ws.entries[static_cast<size_t>(e - 1)];
}

const WindowEntry& window_entry(const WindowsState& ws, int e) {
  if (e < 1 || e > WINDOW_ENTRIES) fatal_error(INDEX_ERROR);
  return ws.entries[static_cast<size_t>(e - 1)];
}

void clear_entry(WindowsState& ws, int e) {
  WindowEntry& entry = window_entry(ws, e);
  entry.handle.clear();
  entry.history.clear();
  if (ws.marker_window == e) ws.marker_window = 0;
}

void clear_member_entries(WindowsState& ws) {
  for (int e = 1; e <= MEMBER_REGISTRATIONS; ++e) clear_entry(ws, e);
  ws.marker_window = 0;
  ws.marker_row = 0;
}

void clear_other_entries(WindowsState& ws) {
  for (auto l = LAYOUTS.rbegin(); l != LAYOUTS.rend(); ++l)
    if (l->others_entry != 0) clear_entry(ws, l->others_entry);
}

void add_history(WindowEntry& entry, std::string_view text) {
  if (text.size() > HISTORY_BYTES) return;
  entry.history.push(text);
}

void draw_title(const WindowsState& ws, Screen& s, int w) {
  Platform& p = s.platform;
  const int count = window_count(ws);
  at(p, window_top(count, area_rows(p), w), 1);
  set_reverse(p, WHITE);
  put_spaces(p, 1);
  if (w == count) {
    put_text(p, OTHERS_TITLE);
  } else {
    const std::string_view handle = trim_trailing_blanks(window_entry(ws, w).handle.view());
    if (handle.empty()) {
      put_spaces(p, EMPTY_TITLE_BLANKS);
    } else {
      put_text(p, handle);
      put_spaces(p, 1);
    }
  }
  set_normal(p);
  put_spaces(p, TITLE_TAIL_BLANKS);
}

void draw_window(WindowsState& ws, Screen& s, int w) {
  Platform& p = s.platform;
  const int count = window_count(ws);
  if (is_single_area(ws) || w < 1 || w > count) return;
  const WindowEntry& entry = window_entry(ws, shown_entry(count, w));
  const int top = window_top(count, area_rows(p), w);
  const int rows = text_rows(count, area_rows(p), w);
  erase_rows(p, top + 1, rows);
  draw_title(ws, s, w);
  uint16_t& next = ws.next_row[static_cast<size_t>(w)];
  next = 1;
  for (int i = HISTORY_LINES - rows; i < HISTORY_LINES; ++i) {
    const HistoryLine& line = entry.history[static_cast<size_t>(i)];
    if (line.empty()) continue;
    at(p, top + next, 1);
    put_text(p, WIDE_BLANK);
    put_text(p, line.view());
    ++next;
  }
}

void redraw_windows(WindowsState& ws, Screen& s) {
  if (is_single_area(ws)) return;
  erase_rows(s.platform, 1, area_rows(s.platform));
  for (int w = 1; w <= window_count(ws); ++w) draw_window(ws, s, w);
  ws.marker_window = 0;
  ws.marker_row = 0;
}

}  // namespace chat3
