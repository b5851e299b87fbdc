#include "base/text.h"

#include <gtest/gtest.h>

namespace chat3 {
namespace {

TEST(Text, WhatDoesNotFitIsDroppedAndAWholeTextTooLongChangesNothing) {
  Text<4> t("ab");
  EXPECT_FALSE(t.assign("abcde"));
  EXPECT_EQ(t, "ab");
  EXPECT_TRUE(t.append_char('c'));
  EXPECT_FALSE(t.append_char(0x82A0));  // two bytes, one left: the character is dropped whole
  EXPECT_EQ(t, "abc");
  EXPECT_TRUE(t.append_char('d'));
  EXPECT_FALSE(t.append_char('e'));
  EXPECT_EQ(t, "abcd");

  t.clear();
  EXPECT_TRUE(t.append("\x82\xA0"));
  EXPECT_FALSE(t.append("xyz"));  // all or nothing
  EXPECT_EQ(t, "\x82\xA0");
  EXPECT_TRUE(t.assign("wxyz"));
  EXPECT_EQ(t.size(), 4u);
}

TEST(Text, CharactersAndSeparators) {
  EXPECT_EQ(char_at("\x82\xA0x", 0), 0x82A0);
  EXPECT_EQ(char_at("\x82\xA0x", 2), 'x');
  EXPECT_EQ(char_at("a\x82", 1), 0x82);  // a lone lead byte at the end is itself
  for (KeyCode c : {0x00, 0x20, 0x2C, 0xA4, 0x8140, 0x8141, 0x8143}) EXPECT_TRUE(is_separator(c)) << c;
  for (KeyCode c : {0x61, 0x2E, 0xA1, 0x8142, 0x8144, 0x82A0}) EXPECT_FALSE(is_separator(c)) << c;
}

}  // namespace
}  // namespace chat3
