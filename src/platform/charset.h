// Shift-JIS (CP932) and UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

namespace chat3 {

// One scalar of UTF-8 text s at byte i; i advances past it. false, one byte skipped, for a
// byte that starts no whole, shortest-form scalar (a surrogate and beyond U+10FFFF included).
bool next_utf8(std::string_view s, size_t& i, char32_t& u);

// Unicode scalar of one Shift-JIS character code (one byte or lead*256+trail);
// 0 when the code is invalid or unmapped. Single bytes 0x01-0x1F map to the glyphs
// of a Japanese PC text screen, half-width katakana to U+FF61-U+FF9F.
char32_t sjis_to_unicode(uint16_t code);
// The Shift-JIS code of a Unicode scalar, 0 when CP932 cannot hold it.
uint16_t unicode_to_sjis(char32_t u);

// The UTF-8 form of one scalar, appended.
void append_utf8(std::string& out, char32_t u);
// The same into `out` (room for 4 bytes); returns how many bytes.
int encode_utf8(char32_t u, char* out);

// Whole texts. Invalid or unmapped bytes become U+FFFD; ASCII control bytes pass unchanged
// (text for standard output keeps its CR LF; the screen draws its cells through the renderer).
std::string sjis_to_utf8(std::string_view sjis);
// Characters CP932 lacks become `replacement` (0: dropped). Invalid UTF-8 bytes too.
std::string utf8_to_sjis(std::string_view utf8, uint16_t replacement = 0x8148 /* ？ */);

// Valid UTF-8 holding at least one non-ASCII character.
bool looks_like_utf8(std::string_view bytes);

}  // namespace chat3
