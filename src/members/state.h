// Highlighted handles and the user-list capture.
#pragma once
#include <array>

#include "platform/platform.h"

namespace chat3 {

constexpr int HIGHLIGHT_SLOTS = 10;

struct MembersState {
  // Registered handles as the member list holds them (20 bytes, blank-padded); empty: free.
  std::array<Text<20>, HIGHLIGHT_SLOTS> highlight_list{};
};

}  // namespace chat3
