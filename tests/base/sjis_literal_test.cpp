#include "base/sjis_literal.h"

#include <gtest/gtest.h>

#include <string_view>

#include "platform/charset.h"

namespace chat3 {
namespace {

// The literal stands where a string literal did: an array, NUL-terminated.
static_assert(sizeof "通信ポート"_sjis == 11);
static_assert("通信ポート"_sjis[10] == '\0');
constexpr std::string_view PORT_WORD = "通信ポート"_sjis;
static_assert(PORT_WORD == "\x92\xca\x90\x4d\x83\x7c\x81\x5b\x83\x67");

struct Case {
  std::string_view utf8;
  std::string_view converted;
  std::string_view sjis;
};

// Characters whose CP932 code differs from plain Shift-JIS or is easy to get wrong, each
// with its CP932 bytes.
constexpr Case CASES[] = {
    {"～", "～"_sjis, "\x81\x60"},  // fullwidth tilde
    {"〜", "〜"_sjis, "\x81\x60"},  // wave dash: the same code
    {"＼", "＼"_sjis, "\x81\x5f"},
    {"－", "－"_sjis, "\x81\x7c"},  // fullwidth hyphen-minus
    {"−", "−"_sjis, "\x81\x7c"},    // minus sign: the same code
    {"∥", "∥"_sjis, "\x81\x61"},
    {"‖", "‖"_sjis, "\x81\x61"},
    {"￠￡￢", "￠￡￢"_sjis, "\x81\x91\x81\x92\x81\xca"},
    {"表ソ能", "表ソ能"_sjis, "\x95\x5c\x83\x5c\x94\x5c"},  // trail byte 0x5C, a backslash
    {"ﾊﾟｽ･", "ﾊﾟｽ･"_sjis, "\xca\xdf\xbd\xa5"},              // half-width: one byte each
    {"\\~\"", "\\~\""_sjis, "\\~\""},                         // ASCII stands for itself
    {"①Ⅰ㈱", "①Ⅰ㈱"_sjis, "\x87\x40\x87\x54\x87\x8a"},     // NEC row 13
    {"髙", "髙"_sjis, "\xfb\xfc"},                          // IBM extension, last code
    {"", ""_sjis, ""},
};

TEST(SjisLiteral, TrickyCharactersGetTheirCp932Bytes) {
  for (const Case& c : CASES) {
    EXPECT_EQ(c.converted, c.sjis) << c.utf8;
    // The compiler's conversion and the run-time one agree.
    EXPECT_EQ(utf8_to_sjis(c.utf8), c.sjis) << c.utf8;
  }
}

TEST(SjisLiteral, EveryCharacterCp932HoldsConvertsAsAtRunTime) {
  // A text the program shows, mixed with ASCII, long enough to cross many table rows.
  constexpr std::string_view text = "A～T でウインド項目選択可 (既定 /dev/ttyS0)、ﾁｬﾝ・①"_sjis;
  EXPECT_EQ(text, utf8_to_sjis("A～T でウインド項目選択可 (既定 /dev/ttyS0)、ﾁｬﾝ・①"));
  EXPECT_EQ(sjis_to_utf8(text), "A～T でウインド項目選択可 (既定 /dev/ttyS0)、ﾁｬﾝ・①");
}

}  // namespace
}  // namespace chat3
