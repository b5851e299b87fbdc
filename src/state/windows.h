// Member windows and their entries.
#pragma once
#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace chat3 {

constexpr int MEMBER_REGISTRATIONS = 20;
constexpr int WINDOW_ENTRIES = 25;

// One registration: entries 1 to 20 are members, 21 to 24 the window for everybody else
// of each layout, 25 a scratch record.
struct WindowEntry {
  Text<20> handle;  // the speaker's 20-byte field; empty: free
};

struct WindowsState {
  uint16_t window_count = 1;  // 1: the single display area; 2, 3, 5 or 7 windows
  uint16_t window_height = 22;
  std::array<WindowEntry, WINDOW_ENTRIES> entries{};
};

}  // namespace chat3
