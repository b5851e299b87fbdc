#include "windows/routing.h"

#include "base/sjis_literal.h"
#include "screen/popups.h"
#include "windows/layout.h"

namespace chat3 {
namespace {

constexpr std::string_view MARKER = "●"_sjis;
constexpr std::string_view WIDE_BLANK = "　"_sjis;

void erase_marker(WindowsState& ws, Platform& p) {
  at(p, window_top(ws.window_count, area_rows(p), ws.marker_window) + ws.marker_row, 1);
  set_normal(p);
  put_text(p, WIDE_BLANK);
  ws.marker_window = 0;
}

}  // namespace

int route_speaker(WindowsState& ws, Screen& s, std::string_view speaker, bool may_register) {
  if (speaker.empty()) return 0;
  for (int e = 1; e <= MEMBER_REGISTRATIONS; ++e)
    if (window_entry(ws, e).handle.view() == speaker) return e;
  if (!may_register) return 0;
  for (int e = 1; e <= MEMBER_REGISTRATIONS; ++e) {
    WindowEntry& entry = window_entry(ws, e);
    if (!entry.handle.empty()) continue;
    if (!entry.handle.assign(speaker)) return 0;  // longer than a handle field: not a speaker
    if (e < window_count(ws)) draw_title(ws, s, e);
    return e;
  }
  return 0;
}

int others_depth(int slot) {
  int without = 0;
  for (const WindowLayout& l : LAYOUTS)
    if (l.others_entry != 0 && !has_own_window(l, slot)) ++without;
  return without - 1;
}

void show_line_in_windows(WindowsState& ws, Screen& s, int slot, std::string_view whole_line,
                          std::string_view text, bool new_utterance) {
  if (slot != 0) {
    // An empty text still gives its row: the utterance is marked.
    bool first = true;
    do {
      const FittedLine f = fit_line(text, WINDOW_PIECE_COLUMNS);
      put_in_entry(ws, s, f.piece.view(), slot, first && new_utterance);
      first = false;
      if (f.piece.empty()) break;  // only controls were left
      text = f.rest;
    } while (!text.empty());
  }
  if (others_depth(slot) < 0) return;
  bool first = true;
  while (!whole_line.empty()) {
    const FittedLine f = fit_line(whole_line, WINDOW_PIECE_COLUMNS);
    if (f.piece.empty()) break;
    whole_line = f.rest;
    // From the layout with the fewest windows up: entries 24, 23, 22, 21.
    for (auto l = LAYOUTS.rbegin(); l != LAYOUTS.rend(); ++l)
      if (l->others_entry != 0 && !has_own_window(*l, slot))
        put_in_entry(ws, s, f.piece.view(), l->others_entry, first && new_utterance);
    first = false;
  }
}

void put_in_entry(WindowsState& ws, Screen& s, std::string_view piece, int e, bool new_utterance) {
  add_history(window_entry(ws, e), piece);
  const int count = window_count(ws);
  if (is_single_area(ws) || !entry_visible(count, e)) return;
  write_window_row(ws, s, piece, e <= MEMBER_REGISTRATIONS ? e : count, new_utterance);
}

void write_window_row(WindowsState& ws, Screen& s, std::string_view piece, int w, bool new_utterance) {
  Platform& p = s.platform;
  const int rows = text_rows(ws.window_count, area_rows(p), w);
  const int top = window_top(ws.window_count, area_rows(p), w);
  // One marker on the screen: on the first row of the newest utterance.
  if (ws.marker_window != 0 && (ws.marker_window != w || new_utterance)) erase_marker(ws, p);
  uint16_t& next = ws.next_row[static_cast<size_t>(w)];
  if (next > rows) {
    scroll_up(p, top + 1, rows);
    next = static_cast<uint16_t>(rows);
    if (ws.marker_window == w) {
      // The marker goes up with its row, and off the window with the top row.
      if (ws.marker_row <= 1) ws.marker_window = 0;
      else --ws.marker_row;
    }
  }
  at(p, top + next, 1);
  if (new_utterance) {
    ws.marker_window = static_cast<uint16_t>(w);
    ws.marker_row = next;
    use_colour(s, GREEN);
    put_text(p, MARKER);
  } else {
    set_normal(p);
    put_text(p, WIDE_BLANK);
  }
  set_normal(p);
  put_text(p, piece);
  erase_to_end_of_row(p);
  ++next;
}

}  // namespace chat3
