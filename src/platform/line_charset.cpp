#include "platform/line_charset.h"

#include "base/text.h"
#include "platform/charset.h"

namespace chat3 {

namespace {

constexpr char32_t GETA_SCALAR = U'\u3013';  // 〓

void put_sjis(std::string& out, KeyCode c) {
  if (c > 0xFF) out += static_cast<char>(c >> 8);
  out += static_cast<char>(c & 0xFF);
}

void put_scalar_as_sjis(std::string& out, char32_t u) {
  const uint16_t c = unicode_to_sjis(u);
  put_sjis(out, c ? c : GETA_MARK);
}

// The first byte of a sequence: how many follow, and where the second must fall so that
// the sequence can be neither overlong nor a surrogate nor beyond U+10FFFF.
bool start_sequence(Utf8Decoder& d, uint8_t b) {
  d.low = 0x80;
  d.high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    d.need = 1;
    d.scalar = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    d.need = 2;
    d.scalar = b & 0x0F;
    if (b == 0xE0) d.low = 0xA0;
    if (b == 0xED) d.high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    d.need = 3;
    d.scalar = b & 0x07;
    if (b == 0xF0) d.low = 0x90;
    if (b == 0xF4) d.high = 0x8F;
  } else {
    return false;
  }
  return true;
}

}  // namespace

namespace {

std::string upper(std::string_view name) {
  std::string n;
  for (char c : name) n += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return n;
}

}  // namespace

LineCharset line_charset_named(std::string_view name) {
  const std::string n = upper(name);
  return n == "UTF-8" || n == "UTF8" ? LineCharset::utf8 : LineCharset::shift_jis;
}

bool line_charset_known(std::string_view name) {
  const std::string n = upper(name);
  for (std::string_view known : {"", "UTF-8", "UTF8", "SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932"})
    if (n == known) return true;
  return false;
}

void decode_utf8(Utf8Decoder& d, std::string_view bytes, std::string& out) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (d.need > 0) {
      if (b >= d.low && b <= d.high) {
        d.scalar = d.scalar << 6 | (b & 0x3F);
        d.low = 0x80;
        d.high = 0xBF;
        if (--d.need == 0) put_scalar_as_sjis(out, d.scalar);
        continue;
      }
      // The sequence cannot go on: what came of it is one 〓, and this byte starts afresh.
      d.need = 0;
      put_sjis(out, GETA_MARK);
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (!start_sequence(d, b)) {
      put_sjis(out, GETA_MARK);
    }
  }
}

void encode_utf8(SjisEncoder& e, std::string_view bytes, std::string& out) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (e.lead) {
      const uint8_t lead = e.lead;
      e.lead = 0;
      if (is_trail_byte(b)) {
        const char32_t u = sjis_to_unicode(static_cast<uint16_t>(lead << 8 | b));
        append_utf8(out, u ? u : GETA_SCALAR);
        continue;
      }
      append_utf8(out, GETA_SCALAR);  // a lead byte without its trail; this byte counts alone
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (is_lead_byte(b)) {
      e.lead = b;
    } else {
      const char32_t u = sjis_to_unicode(b);  // half-width katakana
      append_utf8(out, u ? u : GETA_SCALAR);
    }
  }
}

}  // namespace chat3
