// On-screen texts written in UTF-8 and turned into Shift-JIS (CP932) by the compiler:
// "通信ポート"_sjis is the constant array of its Shift-JIS bytes, NUL-terminated like a string
// literal. A character CP932 lacks (or bytes that are not UTF-8) does not compile.
#pragma once
#include <cstddef>
#include <cstdint>

namespace chat3 {

namespace sjis_literal {

struct UnicodeToSjis {
  char16_t unicode;
  uint16_t sjis;
};

// FROM_UNICODE, ascending by scalar: the CP932 code of every scalar from U+0080 up that the
// build machine's converter maps (ASCII stands for itself).
#include "sjis_from_unicode.inc"

// The helpers are constexpr rather than consteval (clang 14 refuses consteval calls nested in
// them); only the operator is immediate, so none of this runs in the program.

template <size_t N>
struct Utf8Literal {
  char text[N];
  constexpr Utf8Literal(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

// The CP932 code of u, 0 when there is none.
constexpr uint16_t code_of(char32_t u) {
  if (u < 0x80) return static_cast<uint16_t>(u);
  size_t lo = 0, hi = sizeof FROM_UNICODE / sizeof FROM_UNICODE[0];
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (FROM_UNICODE[mid].unicode < u) lo = mid + 1;
    else hi = mid;
  }
  const bool found = lo < sizeof FROM_UNICODE / sizeof FROM_UNICODE[0] && FROM_UNICODE[lo].unicode == u;
  return found ? FROM_UNICODE[lo].sjis : 0;
}

// One scalar of s from i (i moves past it); 0 for bytes that are not UTF-8.
constexpr char32_t next_scalar(const char* s, size_t n, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int more = 0;
  char32_t u = 0, min = 0;
  if (b < 0x80) { ++i; return b; }
  if (b >= 0xC2 && b <= 0xDF) { more = 1; u = b & 0x1F; min = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { more = 2; u = b & 0x0F; min = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { more = 3; u = b & 0x07; min = 0x10000; }
  else return 0;
  if (i + more >= n) return 0;
  for (int k = 1; k <= more; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    u = u << 6 | (c & 0x3F);
  }
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
  i += more + 1;
  return u;
}

constexpr size_t NOT_CP932 = static_cast<size_t>(-1);

// The Shift-JIS length of the UTF-8 text s (n bytes, no NUL inside), or NOT_CP932.
constexpr size_t sjis_length(const char* s, size_t n) {
  size_t length = 0;
  for (size_t i = 0; i < n;) {
    const char32_t u = next_scalar(s, n, i);
    const uint16_t code = u == 0 ? 0 : code_of(u);
    if (code == 0) return NOT_CP932;
    length += code > 0xFF ? 2 : 1;
  }
  return length;
}

template <size_t N>
struct SjisBytes {
  char bytes[N];
};

template <Utf8Literal S>
constexpr size_t length_of() {
  return sjis_length(S.text, sizeof S.text - 1);
}

template <Utf8Literal S>
constexpr auto convert() {
  constexpr size_t length = length_of<S>();
  SjisBytes<(length == NOT_CP932 ? 0 : length) + 1> out{};
  if constexpr (length != NOT_CP932) {
    size_t o = 0;
    for (size_t i = 0; i < sizeof S.text - 1;) {
      const uint16_t code = code_of(next_scalar(S.text, sizeof S.text - 1, i));
      if (code > 0xFF) out.bytes[o++] = static_cast<char>(code >> 8);
      out.bytes[o++] = static_cast<char>(code & 0xFF);
    }
  }
  return out;
}

template <Utf8Literal S>
inline constexpr auto SJIS = convert<S>();

}  // namespace sjis_literal

template <sjis_literal::Utf8Literal S>
consteval const auto& operator""_sjis() {
  static_assert(sjis_literal::length_of<S>() != sjis_literal::NOT_CP932,
                "_sjis: the text holds a character that CP932 lacks, or bytes that are not UTF-8");
  return sjis_literal::SJIS<S>.bytes;
}

}  // namespace chat3
