// Character-wise scanning of Shift-JIS text: a search never matches inside a
// double-byte character.
#pragma once
#include <cstddef>
#include <string_view>

#include "base/text.h"

namespace chat3 {

// Bytes of the character starting at byte i (a lone lead byte at the end counts as one).
inline size_t char_bytes(std::string_view s, size_t i) {
  return (is_lead_byte(static_cast<uint8_t>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// The characters of s that fit into max bytes; a double-byte character is never split.
inline std::string_view leading_chars(std::string_view s, size_t max) {
  size_t end = 0;
  while (end < s.size() && end + char_bytes(s, end) <= max) end += char_bytes(s, end);
  return s.substr(0, end);
}

// Byte position of the last character of s (0 when s is empty). It scans from the front: a
// trail byte can look like a lead byte.
inline size_t last_char_start(std::string_view s) {
  size_t last = 0;
  for (size_t i = 0; i < s.size(); i += char_bytes(s, i)) last = i;
  return last;
}

inline size_t char_count(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += char_bytes(s, i)) ++n;
  return n;
}

// Byte position of the first character `code` at or after byte `from` (a character boundary).
inline size_t find_char(std::string_view s, KeyCode code, size_t from = 0) {
  for (size_t i = from; i < s.size(); i += char_bytes(s, i))
    if (char_at(s, i) == code) return i;
  return std::string_view::npos;
}

// Byte position of `needle` starting on a character boundary of `s`.
inline size_t find_text(std::string_view s, std::string_view needle, size_t from = 0) {
  if (needle.empty()) return from <= s.size() ? from : std::string_view::npos;
  for (size_t i = from; i + needle.size() <= s.size(); i += char_bytes(s, i))
    if (s.compare(i, needle.size(), needle) == 0) return i;
  return std::string_view::npos;
}

inline bool contains_text(std::string_view s, std::string_view needle) {
  return find_text(s, needle) != std::string_view::npos;
}

// Half-width (0x20) or full-width (0x8140) blank.
inline bool is_blank_code(KeyCode c) { return c == 0x20 || c == 0x8140; }

// The text without half- and full-width blanks at its end.
inline std::string_view trim_trailing_blanks(std::string_view s) {
  size_t keep = 0;
  for (size_t i = 0; i < s.size(); i += char_bytes(s, i))
    if (!is_blank_code(char_at(s, i))) keep = i + char_bytes(s, i);
  return s.substr(0, keep);
}

// The text without half- and full-width blanks at both ends.
inline std::string_view trim_blank_ends(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_blank_code(char_at(s, i))) i += char_bytes(s, i);
  return trim_trailing_blanks(s.substr(i));
}

// Cuts the next word between separators (blanks, controls, commas) off the front of s;
// empty when no word is left.
inline std::string_view next_field(std::string_view& s) {
  size_t i = 0;
  while (i < s.size() && is_separator(char_at(s, i))) i += char_bytes(s, i);
  const size_t start = i;
  while (i < s.size() && !is_separator(char_at(s, i))) i += char_bytes(s, i);
  const std::string_view field = s.substr(start, i - start);
  s.remove_prefix(i);
  return field;
}

// The text without separator characters (blanks, controls, commas) at both ends.
inline std::string_view trim_separators(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_separator(char_at(s, i))) i += char_bytes(s, i);
  s = s.substr(i);
  size_t keep = 0;
  for (size_t j = 0; j < s.size(); j += char_bytes(s, j))
    if (!is_separator(char_at(s, j))) keep = j + char_bytes(s, j);
  return s.substr(0, keep);
}

}  // namespace chat3
