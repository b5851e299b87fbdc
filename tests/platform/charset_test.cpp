#include "platform/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace chat3 {
namespace {

struct RoundTrip {
  const char* name;
  std::string sjis;
  std::string utf8;
};

TEST(Charset, ShiftJisAndUtf8RoundTrip) {
  const RoundTrip cases[] = {
      {"ascii", "Hello, world 123 ~", "Hello, world 123 ~"},
      {"kanji", "\x8A\xBF\x8E\x9A\x82\xCC\x83\x65\x83\x58\x83\x67", "漢字のテスト"},
      {"full-width space and digits", "\x81\x40\x82\x4F\x82\x58", "　０９"},
      {"half-width katakana", "\xB6\xC0\xB6\xC5\xA1\xDF", "ｶﾀｶﾅ｡ﾟ"},
      {"NEC special", "\x87\x40", "①"},
      {"box drawing", "\x84\x9F\x84\xA0", "─│"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sjis_to_utf8(c.sjis), c.utf8) << c.name;
    EXPECT_EQ(utf8_to_sjis(c.utf8), c.sjis) << c.name;
  }
}

TEST(Charset, InvalidBytesBecomeTheReplacementGlyph) {
  // 0x80, 0xA0 and 0xFD-0xFF are no characters; a lead byte needs a trail byte.
  EXPECT_EQ(sjis_to_utf8("a\x80" "b"), "a\uFFFD" "b");
  EXPECT_EQ(sjis_to_utf8("\xFF"), "\uFFFD");
  EXPECT_EQ(sjis_to_utf8("\x82"), "\uFFFD");                // lead byte at the end
  EXPECT_EQ(sjis_to_utf8("\x82" "\x7F"), "\uFFFD\x7F");    // 0x7F is no trail byte
  EXPECT_EQ(sjis_to_utf8("\x85\x40"), "\uFFFD");            // unassigned pair
}

TEST(Charset, Utf8TheCodePageLacks) {
  EXPECT_EQ(utf8_to_sjis("a😀b"), "a\x81\x48" "b");         // default replacement ？
  EXPECT_EQ(utf8_to_sjis("a😀b", 0), "ab");
  EXPECT_EQ(utf8_to_sjis("a\xC3(b", '?'), "a?(b");          // broken sequence
  EXPECT_EQ(utf8_to_sjis("\xED\xA0\x80", '?'), "???");      // surrogate: each byte refused
  EXPECT_EQ(utf8_to_sjis("\xC0\xAF", '?'), "??");           // overlong
}

TEST(Charset, SingleCodes) {
  EXPECT_EQ(sjis_to_unicode(0x1A), U'→');
  EXPECT_EQ(sjis_to_unicode(0x01), U'┌');
  EXPECT_EQ(sjis_to_unicode(0x06), U'─');
  EXPECT_EQ(sjis_to_unicode(0xA1), U'\uFF61');
  EXPECT_EQ(sjis_to_unicode(0xDF), U'\uFF9F');
  EXPECT_EQ(sjis_to_unicode(0x80), 0u);
  EXPECT_EQ(sjis_to_unicode(0x82), 0u);  // a lone lead byte
  EXPECT_EQ(sjis_to_unicode(0x8140), U'　');
  EXPECT_EQ(unicode_to_sjis(U'あ'), 0x82A0);
  EXPECT_EQ(unicode_to_sjis(U'ｱ'), 0xB1);
  EXPECT_EQ(unicode_to_sjis(U'≒'), 0x81E0);  // the JIS code, not the NEC duplicate
  EXPECT_EQ(unicode_to_sjis(U'€'), 0);
  EXPECT_EQ(unicode_to_sjis(U'\x1b'), 0x1B);
}

TEST(Charset, EveryDoubleByteCodeRoundTripsThroughUnicode) {
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_lead_byte(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!is_trail_byte(static_cast<uint8_t>(trail))) continue;
      const auto code = static_cast<uint16_t>(lead << 8 | trail);
      const char32_t u = sjis_to_unicode(code);
      if (!u) continue;
      ++mapped;
      // Duplicates (NEC and IBM extensions) come back as one preferred code of the same character.
      EXPECT_EQ(sjis_to_unicode(unicode_to_sjis(u)), u) << std::hex << code;
    }
  }
  EXPECT_GT(mapped, 7000);
}

TEST(Charset, LooksLikeUtf8) {
  EXPECT_TRUE(looks_like_utf8("abc 漢字"));
  EXPECT_FALSE(looks_like_utf8("plain ascii"));
  EXPECT_FALSE(looks_like_utf8("\x8A\xBF\x8E\x9A"));  // Shift-JIS
  EXPECT_FALSE(looks_like_utf8("ok \xE6\xBC"));       // cut short
}

// The constant tables hold what the C library's converter gives, every code both ways.
TEST(Charset, TablesAgreeWithTheCodePageConverter) {
  iconv_t to_u = iconv_open("UTF-16LE", "CP932"), from_u = iconv_open("CP932", "UTF-16LE");
  ASSERT_NE(to_u, reinterpret_cast<iconv_t>(-1));
  ASSERT_NE(from_u, reinterpret_cast<iconv_t>(-1));
  auto convert = [](iconv_t cd, const char* in, unsigned char* out) {
    char* src = const_cast<char*>(in);
    char* dst = reinterpret_cast<char*>(out);
    size_t in_left = 2, out_left = 8;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &in_left, &dst, &out_left) == static_cast<size_t>(-1) || in_left) return -1;
    return static_cast<int>(8 - out_left);
  };
  int mapped = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_lead_byte(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!is_trail_byte(static_cast<uint8_t>(trail))) continue;
      const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char out[8] = {};
      const char32_t want = convert(to_u, in, out) == 2 ? out[0] | out[1] << 8 : 0;
      mapped += want != 0;
      ASSERT_EQ(sjis_to_unicode(static_cast<uint16_t>(lead << 8 | trail)), want) << std::hex << lead << trail;
    }
  }
  EXPECT_GT(mapped, 7000);
  for (char32_t u = 0x80; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    unsigned char out[8] = {};
    const int n = convert(from_u, in, out);
    uint16_t want = 0;
    if (n == 1 && out[0] >= 0x80) want = out[0];
    if (n == 2 && is_lead_byte(out[0])) want = static_cast<uint16_t>(out[0] << 8 | out[1]);
    ASSERT_EQ(unicode_to_sjis(u), want) << std::hex << static_cast<uint32_t>(u);
  }
  iconv_close(to_u);
  iconv_close(from_u);
}

}  // namespace
}  // namespace chat3
