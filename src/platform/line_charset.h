// The character set a service speaks on the line, converted at the line's edge only: above
// it every text stays Shift-JIS. Both directions work on a stream, so a character that one
// read or one write cuts in two comes out whole.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace chat3 {

enum class LineCharset : uint8_t { shift_jis, utf8 };

// CHAT_LINE_CHARSET: "UTF-8" (or "UTF8", any case) means UTF-8; anything else Shift-JIS.
LineCharset line_charset_named(std::string_view name);
// Empty, a name of Shift-JIS (SHIFT_JIS, SHIFT-JIS, SJIS, CP932) or of UTF-8, in any case.
bool line_charset_known(std::string_view name);

// UTF-8 from the service on its way to Shift-JIS.
struct Utf8Decoder {
  char32_t scalar = 0;
  uint8_t need = 0;   // continuation bytes still to come
  uint8_t low = 0x80, high = 0xBF;  // the range the next continuation byte must fall in
};

// Shift-JIS from the program on its way to UTF-8.
struct SjisEncoder {
  uint8_t lead = 0;  // a lead byte whose trail byte has not come yet
};

// Appends the Shift-JIS form of `bytes`. ASCII passes unchanged (controls included); a
// character CP932 lacks and every invalid sequence (the longest start of one that cannot go
// on, a stray byte) become one 〓 each. A sequence cut at the end waits in the decoder.
void decode_utf8(Utf8Decoder& d, std::string_view bytes, std::string& sjis_out);
// Appends the UTF-8 form of `bytes`: a byte or pair that makes no character is one 〓.
// A lead byte at the end waits in the encoder for its trail byte.
void encode_utf8(SjisEncoder& e, std::string_view bytes, std::string& utf8_out);

}  // namespace chat3
