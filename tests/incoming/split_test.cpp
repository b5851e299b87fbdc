// The speaker split by each kind of delimiter pattern, the handle clean-up, and the
// pattern list rules.
#include <gtest/gtest.h>

#include "app/adapters_incoming.h"
#include "incoming/assembly.h"
#include "incoming/received.h"
#include "receiving_fixture.h"

namespace chat3 {
namespace {

struct SplitCase {
  const char* pattern;  // UTF-8
  const char* line;     // UTF-8
  const char* speaker;  // UTF-8 before padding; nullptr: no speaker
  const char* text;     // UTF-8
};

class SplitByPattern : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitByPattern, GivesSpeakerAndText) {
  const SplitCase& c = GetParam();
  const SpeakerSplit s = split_speaker(sj(c.pattern), sj(c.line));
  if (c.speaker == nullptr) {
    EXPECT_TRUE(s.speaker.empty());
    EXPECT_EQ(s.text.str(), sj(c.line)) << "a failed split keeps the whole line";
  } else {
    EXPECT_EQ(s.speaker.str(), handle_field(sj(c.speaker)));
    EXPECT_EQ(s.text.str(), sj(c.text));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SplitByPattern,
    ::testing::Values(
        SplitCase{"[::]", "[a:b:Taro]Hello", "Taro", "Hello"},
        SplitCase{"[::]", "Taro: Hello", nullptr, ""},
        SplitCase{"[::]", "[a:b:Taro", nullptr, ""},
        SplitCase{"[::]", "[a:bTaro]x", nullptr, ""},  // the second ':' is missing
        SplitCase{"[::]", "[::]text", "", "text"},     // empty handle: 20 blanks, still a speaker
        SplitCase{"[::]", "[::太郎]こんにちは", "太郎", "こんにちは"},
        SplitCase{"～<>", "<Taro> hi", "Taro", " hi"},
        SplitCase{"～<>", "Taro> hi", "Taro", " hi"},
        SplitCase{"～<>", "Taro> a<b", "Taro", " a<b"},
        SplitCase{"～<>", "no delimiters", nullptr, ""},
        SplitCase{"(,)", "(ABC,Taro)Hi", "Taro", "Hi"},
        SplitCase{"(,)", "(A,B,Taro)Hi", "B,Taro", "Hi"},
        SplitCase{"(,)", "x(ABC,Taro)Hi", nullptr, ""},
        SplitCase{"無>", "Taro>hello", "Taro", "hello"},
        SplitCase{"無>", " Taro > hello", "Taro", " hello"},
        SplitCase{"無>", "hello", nullptr, ""}));

TEST(SplitSpeaker, SearchesNeverMatchInsideADoubleByteCharacter) {
  // 'ー' is 0x81 0x5B: its trail byte is '[', which must not count as the opening delimiter.
  const SpeakerSplit s = split_speaker("[::]", sj("ー::Taro]x"));
  EXPECT_TRUE(s.speaker.empty());
  // '‐' is 0x81 0x5D: its trail byte is ']', which must not close the handle.
  const SpeakerSplit t = split_speaker("[::]", sj("[::A‐B]x"));
  EXPECT_EQ(t.speaker.str(), handle_field(sj("A‐B")));
  EXPECT_EQ(t.text.str(), "x");
}

TEST(SplitSpeaker, PatternWithoutClosingAndOpeningNeverSplits) {
  EXPECT_TRUE(split_speaker("", "[a]b").speaker.empty());
  EXPECT_TRUE(split_speaker("]", "[a]b").speaker.empty());
}

TEST(SplitSpeaker, UsesTheCurrentPattern) {
  RunState rs;  // the run's data alone: no machine behind it
  rs.env.current_pattern.assign("(,)");
  EXPECT_EQ(split_speaker(line_context(rs).pattern, "(x,Ann)hi").speaker.str(), handle_field("Ann"));
  rs.env.current_pattern.assign("");
  EXPECT_TRUE(split_speaker(line_context(rs).pattern, "(x,Ann)hi").speaker.empty());
}

TEST(CleanSpeaker, Table) {
  struct Case {
    std::string handle, speaker;
  } cases[] = {
      {"Taro", "Taro"},
      {"  Taro  ", "Taro"},
      {"Taro" + sj("　"), "Taro"},                    // a full-width blank at the end
      {sj("　") + " Taro", "Taro"},
      {"Ta\x01r\x1fo", "Taro"},                         // control bytes
      {"Ta\x85ro", "Ta\x85ro"},                         // 0x85 and the r form one double-byte character
      {"Taro\x8a", "Taro"},                             // a lone lead byte at the end
      {"Ta\xfdro\xff", "Taro"},                         // 0xE0-0xFF as one-byte characters
      {std::string("Ta\x00ro", 5), "Taro"},
      {"\xb1\xb2\xb3", "\xb1\xb2\xb3"},                 // half-width katakana stay
      {"", ""},
      {"   ", ""},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
      {sj("一二三四五六七八九十壱"), sj("一二三四五六七八九十")},  // 11 double-byte: first 10
      {"a" + sj("一二三四五六七八九十"), "a" + sj("一二三四五六七八九") + "\x20"},  // no half char
      {"a" + sj("一二三四五六七八九十") + "b", "a" + sj("一二三四五六七八九") + "b"},  // later ones still tried
  };
  for (const auto& c : cases) {
    const SpeakerField s = clean_speaker(c.handle);
    EXPECT_EQ(s.size(), 20u);
    EXPECT_EQ(s.str(), handle_field(c.speaker)) << "handle " << c.handle;
  }
}

TEST(ParsePatternList, ValidityRules) {
  struct Case {
    std::string list;
    bool valid;
    int count;
  } cases[] = {
      {sj("(,) [::] ～<>"), true, 3},
      {"", true, 0},
      {"   ", true, 0},
      {sj("　(,)　　[::]　"), true, 2},              // full-width blanks separate too
      {"( )", false, 2},                               // the last pattern has one character
      {"(,) ]", false, 2},
      {"abcdefghij", true, 1},                         // ten bytes fit
      {"abcdefghijk", false, 1},                       // eleven do not
      {"a) b) c) d) e) f) g) h) i) j)", true, 10},
      {"a) b) c) d) e) f) g) h) i) j) k)", false, 10}, // an eleventh pattern
      {"abcdefghi" + sj("無"), true, 1},              // the double-byte character is left out
  };
  for (const auto& c : cases) {
    IncomingState in;
    EXPECT_EQ(parse_pattern_list(in, c.list), c.valid) << c.list;
    EXPECT_EQ(in.pattern_count, c.count) << c.list;
  }
  IncomingState in;
  ASSERT_TRUE(parse_pattern_list(in, sj("(,) [::] ～<>")));
  EXPECT_EQ(in.pattern_table[0].str(), "(,)");
  EXPECT_EQ(in.pattern_table[1].str(), "[::]");
  EXPECT_EQ(in.pattern_table[2].str(), sj("～<>"));
  ASSERT_TRUE(parse_pattern_list(in, "abcdefghi" + sj("無")));
  EXPECT_EQ(in.pattern_table[0].str(), "abcdefghi");
  // The patterns before the offending one stay.
  ASSERT_FALSE(parse_pattern_list(in, "(,) [::] x"));
  EXPECT_EQ(in.pattern_table[1].str(), "[::]");
}

TEST(PatternSample, DisplayForms) {
  EXPECT_EQ(pattern_sample("(,)").str(), "(,handle)");
  EXPECT_EQ(pattern_sample("[::]").str(), "[::handle]");
  EXPECT_EQ(pattern_sample(sj("～<>")).str(), sj("～<handle>"));
  EXPECT_EQ(pattern_sample(sj("無>")).str(), " handle>");
  EXPECT_EQ(pattern_sample(sj("［：］")).str(), sj("［：handle］"));
}

TEST(SelectPattern, TakesTheEntryOfTheIndex) {
  struct {
    IncomingState incoming;
    Environment env;
  } rs;  // the two records the selection works on
  rs.env.delimiter_list.assign(sj("(,) [::] ～<>"));
  rs.env.delimiter_index = 2;
  select_pattern(rs.incoming, rs.env);
  EXPECT_EQ(rs.env.current_pattern.view(), "[::]");
  rs.env.delimiter_index = 3;
  select_pattern(rs.incoming, rs.env);
  EXPECT_EQ(std::string(rs.env.current_pattern.view()), sj("～<>"));
  // Beyond the list (an edited CHAT.ENV): no pattern, so no line has a speaker.
  rs.env.delimiter_index = 7;
  select_pattern(rs.incoming, rs.env);
  EXPECT_TRUE(rs.env.current_pattern.empty());
  // The result of an invalid list is ignored; the entries before the fault still serve.
  rs.env.delimiter_list.assign("[::] ( )");
  rs.env.delimiter_index = 1;
  select_pattern(rs.incoming, rs.env);
  EXPECT_EQ(rs.env.current_pattern.view(), "[::]");
}

struct PatternChooser : ::testing::Test, ReceivingFixture {};

TEST_F(PatternChooser, PickingSetsIndexAndPattern) {
  keys({"\x1f", "\r"});  // from entry 2 down to entry 3
  choose_pattern(rs.incoming, screen, rs.env, 24, 70);
  EXPECT_EQ(rs.env.delimiter_index, 3);
  EXPECT_EQ(std::string(rs.env.current_pattern.view()), sj("～<>"));
  keys({"\x1e", "\x1b"});
  choose_pattern(rs.incoming, screen, rs.env, 24, 70);
  EXPECT_EQ(rs.env.delimiter_index, 3) << "cancelling changes nothing";
  rs.incoming.pattern_count = 0;
  choose_pattern(rs.incoming, screen, rs.env, 24, 70);  // no chooser at all: no key is waited for
  line("<Ann> hi");
  EXPECT_EQ(rs.incoming.line.speaker.str(), "Ann                 ") << "the next line uses the new pattern";
}

}  // namespace
}  // namespace chat3
