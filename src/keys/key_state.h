// The keys' own record: the key table read from the key-definition file, and its prefix keys.
#pragma once
#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace chat3 {

constexpr int KEY_SLOTS = 158;
constexpr uint8_t PREFIX_MARK = 0x80;  // the control key of this slot starts a sequence
constexpr int PREFIX_ENTRIES = 3;

struct KeyState {
  // Slots 1 to 158 (index 0 unused): function number in the low 7 bits, PREFIX_MARK in bit 7.
  std::array<uint8_t, KEY_SLOTS + 1> key_table{};
  // Entries 1 to 3 (index 0 unused): a control code 1 to 31, or 0 while free.
  std::array<uint8_t, PREFIX_ENTRIES + 1> prefix_keys{};
};

}  // namespace chat3
