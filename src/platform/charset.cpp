#include "platform/charset.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/text.h"

namespace chat3 {

namespace {

// Control codes as a Japanese PC text screen draws them: the frame pieces at 0x01-0x06
// (single lines), the junctions and the arrows (0x1A is the right arrow).
constexpr std::array<char16_t, 32> CONTROL_GLYPHS = {
    0,      u'┌', u'┐', u'└', u'┘', u'│', u'─', u'•',  //
    u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',  //
    u'┼', u'◄', u'↕', u'‼', u'├', u'┴', u'┬', u'┤',  //
    u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼',
};
constexpr char16_t DEL_GLYPH = u'⌂';

constexpr int lead_index(uint8_t b) { return b <= 0x9F ? b - 0x81 : b - 0xE0 + 0x1F; }
constexpr int LEADS = 0x1F + 0x1D;  // 0x81-0x9F and 0xE0-0xFC
constexpr int TRAILS = 0xFC - 0x40 + 1;

struct UnicodeToSjis {
  char16_t unicode;
  uint16_t sjis;
};

// DOUBLE_BYTE[lead_index(lead) * TRAILS + trail - 0x40] and FROM_UNICODE (ascending by
// scalar), constant data from the build machine's CP932 converter.
#include "sjis_tables.inc"

static_assert(std::size(DOUBLE_BYTE) == LEADS * TRAILS);

}  // namespace

int encode_utf8(char32_t u, char* b) {
  if (u < 0x80) {
    b[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    b[0] = static_cast<char>(0xC0 | (u >> 6));
    b[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (u >> 12));
    b[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  b[0] = static_cast<char>(0xF0 | (u >> 18));
  b[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
  b[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  b[3] = static_cast<char>(0x80 | (u & 0x3F));
  return 4;
}

void append_utf8(std::string& out, char32_t u) {
  char b[4];
  out.append(b, encode_utf8(u, b));
}

bool next_utf8(std::string_view s, size_t& i, char32_t& u) {
  const auto b = static_cast<uint8_t>(s[i]);
  int n = 0;
  char32_t min = 0;
  if (b < 0x80) { u = b; ++i; return true; }
  if (b >= 0xC2 && b <= 0xDF) { n = 1; u = b & 0x1F; min = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { n = 2; u = b & 0x0F; min = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { n = 3; u = b & 0x07; min = 0x10000; }
  else { ++i; return false; }
  if (i + n >= s.size()) { ++i; return false; }
  for (int k = 1; k <= n; ++k) {
    const auto c = static_cast<uint8_t>(s[i + k]);
    if ((c & 0xC0) != 0x80) { ++i; return false; }
    u = u << 6 | (c & 0x3F);
  }
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) { ++i; return false; }
  i += n + 1;
  return true;
}


char32_t sjis_to_unicode(uint16_t code) {
  if (code <= 0xFF) {
    const auto b = static_cast<uint8_t>(code);
    if (b < 0x20) return CONTROL_GLYPHS[b];
    if (b < 0x7F) return b;
    if (b == 0x7F) return DEL_GLYPH;
    if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
    return 0;
  }
  const auto lead = static_cast<uint8_t>(code >> 8), trail = static_cast<uint8_t>(code & 0xFF);
  if (!is_lead_byte(lead) || !is_trail_byte(trail)) return 0;
  return DOUBLE_BYTE[lead_index(lead) * TRAILS + (trail - 0x40)];
}

uint16_t unicode_to_sjis(char32_t u) {
  if (u < 0x80) return static_cast<uint16_t>(u);
  if (u >= 0x10000) return 0;
  const auto* end = std::end(FROM_UNICODE);
  const auto* it = std::lower_bound(std::begin(FROM_UNICODE), end, u,
                                    [](const UnicodeToSjis& e, char32_t v) { return e.unicode < v; });
  return it != end && it->unicode == u ? it->sjis : 0;
}

std::string sjis_to_utf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  for (size_t i = 0; i < sjis.size(); ++i) {
    const auto b = static_cast<uint8_t>(sjis[i]);
    if (b < 0x80) { out += static_cast<char>(b); continue; }  // controls too: the renderer filters its own
    char32_t u = 0;
    if (pair_at(sjis, i)) {
      u = sjis_to_unicode(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(sjis[i + 1])));
      ++i;
    } else {
      u = sjis_to_unicode(b);
    }
    append_utf8(out, u ? u : U'\uFFFD');
  }
  return out;
}

std::string utf8_to_sjis(std::string_view utf8, uint16_t replacement) {
  std::string out;
  out.reserve(utf8.size());
  auto put = [&](uint16_t c) {
    if (c > 0xFF) out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  };
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t u = 0;
    if (!next_utf8(utf8, i, u)) {
      if (replacement) put(replacement);
      continue;
    }
    const uint16_t c = unicode_to_sjis(u);
    if (c || u == 0) put(c);
    else if (replacement) put(replacement);
  }
  return out;
}

bool looks_like_utf8(std::string_view bytes) {
  bool non_ascii = false;
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t u = 0;
    if (!next_utf8(bytes, i, u)) return false;
    if (u >= 0x80) non_ascii = true;
  }
  return non_ascii;
}

}  // namespace chat3
