// The analysis of a received line on its own: a line and its context in, the record out.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "incoming/received.h"

namespace chat3 {
namespace {

const std::array<SpeakerField, 2> ALIASES = {SpeakerField("Taro"), SpeakerField("")};
const std::array<SpeakerField, 3> HIGHLIGHTS = {SpeakerField(""), SpeakerField("Bob                 "),
                                                 SpeakerField("")};

// A room with the pattern [::], every setting on, and nothing sent yet.
LineContext room() {
  LineContext c;
  c.pattern = "[::]";
  c.aliases = ALIASES;
  c.highlights = HIGHLIGHTS;
  c.log_mode = 2;
  c.show_commands = 1;
  c.bell_mode = 1;
  c.auto_assign = 1;
  c.highlight_mentions = 1;
  return c;
}

TEST(LineAnalysis, SpeakerOwnLineAndCommandResponse) {
  struct Case {
    const char* line;
    const char* last_sent;
    bool awaited, offline;  // the sent line's broadcast is still awaited
    const char* speaker;
    const char* text;
    bool own_line, command_response;
    const char* learned;
    bool may_register;
  } cases[] = {
      {"[::Ann]hello", "", false, false, "Ann                 ", "hello", false, false, "", true},
      {"no speaker here", "", false, false, "", "no speaker here", false, false, "", false},
      {"[::Ann]x", "x", false, false, "Ann                 ", "x", false, false, "", true},  // nothing sent yet
      {"[::Me]hello there", "hello there", true, false, "Me                  ", "hello there", true, false,
       "Me                  ", false},
      {"[::Me]hello there", "hello there", true, true, "Me                  ", "hello there", true, false,
       "Me                  ", true},  // offline the user's own handle may take a window
      {"[::Ann]hello", "hello there", true, false, "Ann                 ", "hello", false, false, "", true},
      {"[::Me]", "", true, false, "Me                  ", "", true, false, "Me                  ", false},
      {"hello there", "hello there", true, false, "", "hello there", false, false, "", false},  // no speaker
      {"[::Host]list|a [x] b", "", false, false, "Host                ", "list|a [x] b", false, true, "", true},
      {"list|a [x] b", "", false, false, "", "list|a [x] b", false, false, "", false},
      {"[::Ann]a[b]|c", "", false, false, "Ann                 ", "a[b]|c", false, false, "", true},
      {"[::  Kim  ]hi", "", false, false, "Kim                 ", "hi", false, false, "", true},
      {"[Ann]hello", "", false, false, "", "[Ann]hello", false, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    LineContext ctx = room();
    ctx.last_sent_line = c.last_sent;
    ctx.own_line_awaited = c.awaited;
    ctx.offline = c.offline;
    const LineAnalysis a = analyse_line(c.line, ctx);
    EXPECT_EQ(a.speaker.str(), c.speaker);
    EXPECT_EQ(a.has_speaker, std::string(c.speaker) != "");
    EXPECT_EQ(a.message_text.str(), c.text);
    EXPECT_EQ(a.own_line, c.own_line);
    EXPECT_EQ(a.command_response, c.command_response);
    EXPECT_EQ(a.learned_handle.str(), c.learned);
    EXPECT_EQ(a.may_register, c.may_register);
    EXPECT_EQ(a.window_slot, 0) << "routing is the delivery's";
  }
}

TEST(LineAnalysis, HighlightMentionAndColour) {
  struct Case {
    const char* line;
    const char* my_handle;
    int highlight_mentions;
    bool highlighted, mentions_user;
    ColourClass colour;
  } cases[] = {
      {"[::Ann]hi Me", "Me                  ", 1, false, true, ColourClass::mentions_user},
      {"[::Bob]hi Me", "Me                  ", 1, true, true, ColourClass::highlighted_speaker},
      {"[::Bob]plain", "Me                  ", 0, true, false, ColourClass::highlighted_speaker},
      {"[::Bobby]hi", "Me                  ", 1, false, false, ColourClass::normal},
      {"[::Ann]nothing for you", "Me                  ", 1, false, false, ColourClass::normal},
      {"Me without a speaker", "Me                  ", 1, false, true, ColourClass::normal},
      {"[::Ann]hi Me", "Me                  ", 0, false, false, ColourClass::normal},
      {"[::Ann]hello Taro", "", 1, false, true, ColourClass::mentions_user},  // by alias
      {"[::Ann]hello everyone", "", 1, false, false, ColourClass::normal},  // the empty alias
      {"[::Ann]hi Me", "", 1, false, false, ColourClass::normal},           // handle not known yet
      {"[::Ann]hello Taro", "", 0, false, false, ColourClass::normal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " / my_handle '" << c.my_handle << "' / highlight_mentions "
                                    << c.highlight_mentions);
    LineContext ctx = room();
    ctx.my_handle = c.my_handle;
    ctx.highlight_mentions = static_cast<uint16_t>(c.highlight_mentions);
    const LineAnalysis a = analyse_line(c.line, ctx);
    EXPECT_EQ(a.highlighted, c.highlighted);
    EXPECT_EQ(a.mentions_user, c.mentions_user);
    EXPECT_EQ(a.colour_class, c.colour);
  }
}

// The user naming themself, or an alias, is no mention: neither in the echo that teaches the
// handle nor in a later line under that handle.
TEST(LineAnalysis, TheUsersOwnLineIsNeverAMention) {
  struct Case {
    const char* line;
    const char* last_sent;
    const char* my_handle;
    bool awaited;
    bool mentions_user;
  } cases[] = {
      {"[::Me]hello Me", "hello Me", "", true, false},                      // the echo that teaches Me
      {"[::Me]hello Me", "hello Me", "Me                  ", true, false},  // the echo, handle known
      {"[::Me]hi Taro", "hi Taro", "", true, false},                        // an alias in the echo
      {"[::Me]hello Me", "hello Me", "Me                  ", false, false},  // the user's handle speaks
      {"[::Ann]hello Me", "hello Me", "Me                  ", false, true},  // a member repeats it later
      {"[::Ann]hello Me", "bye", "Me                  ", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " / my_handle '" << c.my_handle << "' / awaited " << c.awaited);
    LineContext ctx = room();
    ctx.last_sent_line = c.last_sent;
    ctx.own_line_awaited = c.awaited;
    ctx.my_handle = c.my_handle;
    const LineAnalysis a = analyse_line(c.line, ctx);
    EXPECT_EQ(a.mentions_user, c.mentions_user);
    EXPECT_EQ(a.colour_class, c.mentions_user ? ColourClass::mentions_user : ColourClass::normal);
  }
}

TEST(LineAnalysis, ShownLoggedAndRungBySettings) {
  struct Case {
    const char* line;
    int show_commands, log_mode, bell_mode;
    bool shown, logged, rung;
  } cases[] = {
      {"[::Ann]hello", 0, 0, 1, true, false, true},
      {"[::Ann]hello", 1, 1, 0, true, true, false},
      {"[::Ann]hello", 1, 2, 2, true, true, false},  // mode 2 rings through the member list
      {"[::Host]x|[y]", 0, 2, 1, false, true, false},
      {"[::Host]x|[y]", 1, 1, 1, true, false, true},
      {"[::Host]x|[y]", 0, 1, 1, false, false, false},
      {"x|[y]", 0, 1, 1, true, true, false},  // no speaker: no command response, no bell
      {"", 0, 2, 1, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " / show_commands " << c.show_commands << " log_mode " << c.log_mode
                                    << " bell_mode " << c.bell_mode);
    LineContext ctx = room();
    ctx.show_commands = static_cast<uint16_t>(c.show_commands);
    ctx.log_mode = static_cast<uint16_t>(c.log_mode);
    ctx.bell_mode = static_cast<uint16_t>(c.bell_mode);
    const LineAnalysis a = analyse_line(c.line, ctx);
    EXPECT_EQ(a.show_line, c.shown);
    EXPECT_EQ(a.log_this_line, c.logged);
    EXPECT_EQ(a.ring_bell, c.rung);
  }
}

TEST(LineAnalysis, ColourAttributes) {
  EXPECT_EQ(colour_attribute(ColourClass::normal), 0x07);
  EXPECT_EQ(colour_attribute(ColourClass::highlighted_speaker), 0x2F);
  EXPECT_EQ(colour_attribute(ColourClass::mentions_user), 0x6F);
}

}  // namespace
}  // namespace chat3
