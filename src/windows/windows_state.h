// The windows record: member windows and their entries.
#pragma once
#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace chat3 {

constexpr int MEMBER_REGISTRATIONS = 20;
constexpr int WINDOW_ENTRIES = 25;
constexpr int SCRATCH_ENTRY = 25;  // where an entry waits while the others move
constexpr int HISTORY_LINES = 10;
constexpr int HISTORY_BYTES = 80;
constexpr int MAX_WINDOWS = 7;

using HistoryLine = Text<HISTORY_BYTES>;

// One registration: entries 1 to 20 are members, 21 to 24 the window for everybody else
// of each layout, 25 a scratch record.
struct WindowEntry {
  Text<20> handle;  // the speaker's 20-byte field; empty: free
  std::array<HistoryLine, HISTORY_LINES> history{};  // oldest first; never filled: empty
};

struct WindowsState {
  uint16_t window_count = 1;  // 1: the single display area; 2, 3, 5 or 7 windows
  uint16_t window_height = 22;
  std::array<WindowEntry, WINDOW_ENTRIES> entries{};  // entry e at index e - 1
  // By window number 1 to 7: the text row (1 = the first) the next line goes to.
  std::array<uint16_t, MAX_WINDOWS + 1> next_row = {1, 1, 1, 1, 1, 1, 1, 1};
  uint16_t marker_window = 0;  // where the utterance marker stands; 0: nowhere
  uint16_t marker_row = 0;
  uint16_t last_multi_count = 1;   // the member-window count chosen last; 1: none yet
  uint16_t layout_to_restore = 0;  // the layout a closing view brings back
};

}  // namespace chat3
