#include "base/visible_text.h"

#include <gtest/gtest.h>

namespace chat3 {
namespace {

TEST(VisibleText, ControlsAndBytesThatMakeNoCharacterAreSpelledOut) {
  struct Case {
    std::string_view given, shown;
  } cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"\x1b]0;x\a", "^[]0;x^G"},                       // an OSC title request
      {"a\r\nb\tc\x7f", "a^M^Jb^Ic^?"},
      {std::string_view("n\0ul", 4), "n^@ul"},
      {"\x82\xa0\xb1", "\x82\xa0\xb1"},                 // あ and a half-width ｱ
      {"\x82\x1b[2J", "\\x82^[[2J"},                     // a lead byte cannot swallow the caret
      {"end\x82", "end\\x82"},                           // nor sit at the end alone
      {"\x80\xa0\xfd\xfe\xff", "\\x80\\xA0\\xFD\\xFE\\xFF"},
      {"\x9b" "31m", "\\x9B31m"},                         // a C1 CSI: a lead byte with no trail
  };
  for (const Case& c : cases) {
    const std::string shown = visible_text(c.given);
    EXPECT_EQ(shown, c.shown);
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto b = static_cast<uint8_t>(shown[i]);
      EXPECT_FALSE(b < 0x20 || b == 0x7F) << "a control left in " << shown;
    }
    EXPECT_EQ(visible_text(shown), shown) << "twice is once";
  }
}

}  // namespace
}  // namespace chat3
