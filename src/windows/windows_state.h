// The windows record: member windows and their entries.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/platform.h"
#include "screen/geometry.h"
#include "windows/layouts.h"

namespace chat3 {

constexpr int MEMBER_REGISTRATIONS = 20;
constexpr int WINDOW_ENTRIES = 25;
constexpr int SCRATCH_ENTRY = 25;  // where an entry waits while the others move
constexpr int TALLEST_AREA_ROWS = area_rows_for(MAX_SCREEN_ROWS);  // the display area of the tallest screen
// As many lines as the tallest window shows, so a redraw at any size fills it.
constexpr int HISTORY_LINES = tallest_window_text(TALLEST_AREA_ROWS);
constexpr int HISTORY_BYTES = 80;
constexpr int MAX_WINDOWS = 7;

using HistoryLine = Text<HISTORY_BYTES>;

// The last HISTORY_LINES lines of an entry, read oldest first: [0] the oldest,
// [HISTORY_LINES - 1] the newest; lines never filled are empty. A ring, so a new line moves
// none of the others.
struct History {
  std::array<HistoryLine, HISTORY_LINES> ring{};
  uint8_t oldest = 0;  // the ring index of [0]

  const HistoryLine& operator[](size_t i) const { return ring[(oldest + i) % HISTORY_LINES]; }
  const HistoryLine& newest(size_t back = 0) const { return (*this)[HISTORY_LINES - 1 - back]; }
  // The oldest goes, and the new line takes its place as the newest; over 80 bytes: nothing.
  void push(std::string_view text) {
    if (text.size() > HISTORY_BYTES) return;
    HistoryLine& line = ring[oldest];
    std::memcpy(line.bytes.data(), text.data(), text.size());
    line.length = static_cast<uint16_t>(text.size());
    oldest = static_cast<uint8_t>((oldest + 1) % HISTORY_LINES);
  }
  void clear() {
    for (HistoryLine& line : ring) line.clear();
    oldest = 0;
  }
};

// One registration: entries 1 to 20 are members, 21 to 24 the window for everybody else
// of each layout, 25 a scratch record.
struct WindowEntry {
  Text<20> handle;  // the speaker's 20-byte field; empty: free
  History history;
};

struct WindowsState {
  uint16_t window_count = 1;  // 1: the single display area; 2, 3, 5 or 7 windows
  std::array<WindowEntry, WINDOW_ENTRIES> entries{};  // entry e at index e - 1
  // By window number 1 to 7: the text row (1 = the first) the next line goes to.
  std::array<uint16_t, MAX_WINDOWS + 1> next_row = {1, 1, 1, 1, 1, 1, 1, 1};
  uint16_t marker_window = 0;  // where the utterance marker stands; 0: nowhere
  uint16_t marker_row = 0;
  uint16_t last_multi_count = 1;   // the member-window count chosen last; 1: none yet
  uint16_t layout_to_restore = 0;  // the layout a closing view brings back
};

}  // namespace chat3
