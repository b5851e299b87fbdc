// Text from outside (a device name, a file's line, an option) made safe to show in a message:
// no byte of it can act as a control on the terminal it ends up on.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

namespace chat3 {

// The Shift-JIS text with its controls made visible: C0 bytes and DEL in caret form ("^[",
// "^G", "^?"), and every byte that makes no character (a lead byte without its trail, 0x80,
// 0xA0, 0xFD-0xFF) as "\xNN". A caret or hex form can never pair with a lead byte before it,
// so the result says exactly which bytes came. Characters pass unchanged; applying it twice
// changes nothing more.
inline std::string visible_text(std::string_view sjis) {
  constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(sjis.size());
  for (size_t i = 0; i < sjis.size(); ++i) {
    const auto b = static_cast<uint8_t>(sjis[i]);
    if (b < 0x20 || b == 0x7F) {
      out += '^';
      out += static_cast<char>(b ^ 0x40);
    } else if (pair_at(sjis, i)) {
      out += sjis.substr(i, 2);
      ++i;
    } else if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) {
      out += static_cast<char>(b);  // ASCII and half-width katakana
    } else {
      out += "\\x";
      out += HEX[b >> 4];
      out += HEX[b & 0xF];
    }
  }
  return out;
}

}  // namespace chat3
