// Shift-JIS text in fixed-capacity buffers.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace chat3 {

using KeyCode = uint16_t;  // one byte, or lead byte * 256 + trail byte

constexpr bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// The second byte of a double-byte character.
constexpr bool is_trail_byte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
// Byte i of s is a lead byte with its trail after it: one double-byte character.
inline bool pair_at(std::string_view s, size_t i) {
  return is_lead_byte(static_cast<uint8_t>(s[i])) && i + 1 < s.size() && is_trail_byte(static_cast<uint8_t>(s[i + 1]));
}

// 〓: stands for a character that cannot be shown or a byte that makes no character.
constexpr KeyCode GETA_MARK = 0x81AC;

// Bytes a character code takes (1 or 2).
constexpr int code_size(KeyCode c) { return c > 0xFF ? 2 : 1; }

// Blanks, controls, comma, half-width comma 0xA4 and the full-width space and commas.
constexpr bool is_separator(KeyCode c) {
  return c <= 0x20 || c == ',' || c == 0xA4 || c == 0x8140 || c == 0x8141 || c == 0x8143;
}

// The character starting at byte i of s (a lone lead byte at the end counts as itself).
inline KeyCode char_at(std::string_view s, size_t i) {
  const auto b = static_cast<uint8_t>(s[i]);
  if (is_lead_byte(b) && i + 1 < s.size()) return static_cast<KeyCode>(b << 8 | static_cast<uint8_t>(s[i + 1]));
  return b;
}

// A text of at most N bytes. Appending a character that does not fit drops it;
// assigning a text longer than N leaves the buffer unchanged.
template <size_t N>
struct Text {
  std::array<char, N> bytes{};
  uint16_t length = 0;

  static constexpr size_t capacity = N;

  Text() = default;
  Text(std::string_view s) { assign(s); }  // NOLINT: texts are written as literals everywhere

  std::string_view view() const { return {bytes.data(), length}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT
  size_t size() const { return length; }
  bool empty() const { return length == 0; }
  void clear() { length = 0; }
  uint8_t operator[](size_t i) const { return static_cast<uint8_t>(bytes[i]); }

  bool assign(std::string_view s) {
    if (s.size() > N) return false;
    std::copy(s.begin(), s.end(), bytes.begin());
    length = static_cast<uint16_t>(s.size());
    return true;
  }
  bool append_char(KeyCode c) {
    const int n = code_size(c);
    if (static_cast<size_t>(length + n) > N) return false;
    if (n == 2) bytes[length++] = static_cast<char>(c >> 8);
    bytes[length++] = static_cast<char>(c & 0xFF);
    return true;
  }
  // Appends s whole, or nothing when it does not fit.
  bool append(std::string_view s) {
    if (length + s.size() > N) return false;
    std::copy(s.begin(), s.end(), bytes.begin() + length);
    length = static_cast<uint16_t>(length + s.size());
    return true;
  }
  bool operator==(std::string_view s) const { return view() == s; }
};

}  // namespace chat3
