#include "platform/charset.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace chat3
