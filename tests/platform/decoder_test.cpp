#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace chat3 {
namespace {

// The events as short words: "T:82A0" a character, "PF13" a special key, "+S" "+C" "+A"
// modifiers, "M:row,col,button,press|release|motion" a mouse report.
std::string describe(const InputEvent& e) {
  char buf[64];
  std::string s;
  switch (e.kind) {
    case InputEvent::text: snprintf(buf, sizeof buf, "T:%04X", e.code); s = buf; break;
    case InputEvent::special: s = std::string(special_key_name(e.key)); break;
    case InputEvent::paste: return "P";
    case InputEvent::mouse:
      snprintf(buf, sizeof buf, "M:%d,%d,%d,%s", e.row, e.col, e.button,
               e.press ? "press" : e.release ? "release" : e.motion ? "motion" : "?");
      return buf;
    default: return "other";
  }
  if (e.mods & MOD_SHIFT) s += "+S";
  if (e.mods & MOD_CTRL) s += "+C";
  if (e.mods & MOD_ALT) s += "+A";
  return s;
}

std::string events_of(Keyboard& kb) {
  std::string out;
  for (const auto& e : kb.events) out += (out.empty() ? "" : " ") + describe(e);
  kb.events.clear();
  return out;
}

std::string decode(std::string_view bytes, bool sjis = false) {
  Keyboard kb;
  decode_terminal_input(kb, bytes, 0, sjis);
  decode_timeout(kb, 1000);
  return events_of(kb);
}

struct Case {
  const char* bytes;
  const char* events;
};

TEST(Decoder, TerminalSequencesGiveSpecialKeysWithTheirModifiers) {
  const Case cases[] = {
      // Function keys: xterm SS3 and CSI forms, vt220 tilde forms, the Linux console.
      {"\x1bOP", "PF1"}, {"\x1bOS", "PF4"}, {"\x1b[11~", "PF1"}, {"\x1b[15~", "PF5"}, {"\x1b[21~", "PF10"},
      {"\x1b[[A", "PF1"}, {"\x1b[[E", "PF5"},
      // Shift+F1-F10 and F11-F20 are PF11-PF20, always with Shift (their strings are PF1-PF10's).
      {"\x1b[1;2P", "PF11+S"}, {"\x1b[1;2R", "PF13+S"}, {"\x1b[15;2~", "PF15+S"}, {"\x1b[21;2~", "PF20+S"},
      {"\x1bO2Q", "PF12+S"}, {"\x1b[23~", "PF11+S"}, {"\x1b[24~", "PF12+S"}, {"\x1b[34~", "PF20+S"},
      {"\x1b[23;2~", "PF11+S"},
      // Cursor and editing keys.
      {"\x1b[A", "CSUP"}, {"\x1bOB", "CSDOW"}, {"\x1b[C", "CSRIG"}, {"\x1b[D", "CSLEF"},
      {"\x1b[1;5C", "CSRIG+C"}, {"\x1b[1;2D", "CSLEF+S"}, {"\x1b[1;3A", "CSUP+A"}, {"\x1b[1;6B", "CSDOW+S+C"},
      {"\x1b[H", "HOME"}, {"\x1b[F", "END"}, {"\x1bOH", "HOME"}, {"\x1b[1~", "HOME"}, {"\x1b[4~", "END"},
      {"\x1b[7~", "HOME"}, {"\x1b[8~", "END"}, {"\x1b[2~", "INS"}, {"\x1b[3~", "DEL"}, {"\x1b[3;5~", "DEL+C"},
      {"\x1b[5~", "PGUP"}, {"\x1b[6~", "PGDOW"}, {"\x1b[6;2~", "PGDOW+S"},
      {"\x1b[Z", "T:0009+S"},
      // Several in one read.
      {"\x1b[A\x1b[B\x1bOP", "CSUP CSDOW PF1"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << "bytes: " << c.bytes + 1;
}

TEST(Decoder, TypedCharactersAndControlBytes) {
  const Case cases[] = {
      {"a", "T:0061"}, {"A1 ", "T:0041 T:0031 T:0020"},
      {"\r", "T:000D"}, {"\x7f", "T:0008"}, {"\x08", "T:0008"}, {"\t", "T:0009"},
      {"\x01", "T:0001+C"}, {"\x03", "T:0003+C"}, {"\x1a", "T:001A+C"}, {"\n", "T:000A+C"},
      {"\x1c", "T:001C"}, {"\x1f", "T:001F"},
      // UTF-8 to Shift-JIS codes.
      {"\xe3\x81\x82", "T:82A0"},           // あ
      {"\xe6\xbc\xa2\xe5\xad\x97", "T:8ABF T:8E9A"},  // 漢字
      {"\xef\xbd\xb1", "T:00B1"},           // half-width ｱ
      {"\xe3\x80\x9c", "T:8160"},           // the wave dash an input method sends
      {"\xe2\x88\x92", "T:817C"},           // minus sign
      // Invalid UTF-8 is dropped, what follows survives.
      {"\xff" "a", "T:0061"}, {"\xc0\xaf" "b", "T:0062"}, {"\xe3\x81" "c", "T:0063"},
      {"\xed\xa0\x80" "d", "T:0064"},  // a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << "bytes: " << c.bytes;
  EXPECT_EQ(decode(std::string_view("\0a", 2)), "T:0061");  // Ctrl-Space has no code
}

TEST(Decoder, CharacterTheCodePageLacksIsDroppedAndRingsOnce) {
  Keyboard kb;
  decode_terminal_input(kb, "x\xf0\x9f\x98\x80y", 0, false);  // an emoji between two letters
  EXPECT_EQ(events_of(kb), "T:0078 T:0079");
  EXPECT_EQ(kb.bells, 1);
}

TEST(Decoder, ShiftJisTerminalBytesAreCodesAsTheyStand) {
  EXPECT_EQ(decode("\x82\xa0\xb1z", true), "T:82A0 T:00B1 T:007A");
  EXPECT_EQ(decode("\x82" "\x1b[A", true), "CSUP");  // a lead byte without its trail byte
}

TEST(Decoder, RepliesFocusAndUnknownSequencesAreIgnored) {
  const Case cases[] = {
      {"\x1b[I\x1b[O", ""},                        // focus in and out
      {"\x1b[12;40R", ""},                         // a cursor position report, not F3
      {"\x1b[?62;22c", ""},                        // device attributes
      {"\x1b[?1u", ""},                            // kitty flags
      {"\x1b]11;rgb:0000/0000/0000\x07x", "T:0078"},  // a colour answer
      {"\x1bP>|xterm(380)\x1b\\y", "T:0079"},      // a version answer
      {"\x1b[99q\x1b[E\x1bOz", ""},
      {"\x1b[M !!z", "T:007A"},                    // an old-style mouse report
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << "bytes: " << c.bytes + 1;
}

TEST(Decoder, FocusReportsSetTheFocusAndGiveNoKey) {
  Keyboard kb;
  EXPECT_EQ(kb.focus, FOCUS_UNKNOWN);
  decode_terminal_input(kb, "a\x1b[Ob", 0, false);
  EXPECT_EQ(kb.focus, FOCUS_OUT);
  decode_terminal_input(kb, "\x1b[", 0, false);  // split between two reads
  decode_terminal_input(kb, "I", 0, false);
  EXPECT_EQ(kb.focus, FOCUS_IN);
  EXPECT_EQ(events_of(kb), "T:0061 T:0062");
  decode_terminal_input(kb, "\x1b[1;2I", 0, false);  // not a report: parameters
  EXPECT_EQ(kb.focus, FOCUS_IN);
}

TEST(Decoder, LoneEscapeIsAKeyOnlyAfterTheTimeout) {
  Keyboard kb;
  decode_terminal_input(kb, "\x1b", 100, false);
  EXPECT_EQ(decode_deadline(kb), 100 + ESCAPE_TIMEOUT_MS);
  decode_timeout(kb, 100 + ESCAPE_TIMEOUT_MS - 1);
  EXPECT_EQ(events_of(kb), "");
  decode_timeout(kb, 100 + ESCAPE_TIMEOUT_MS);
  EXPECT_EQ(events_of(kb), "T:001B");
  EXPECT_EQ(decode_deadline(kb), -1);
}

TEST(Decoder, SequenceSplitAcrossReadsBeforeTheTimeoutIsOneKey) {
  Keyboard kb;
  decode_terminal_input(kb, "\x1b", 0, false);
  decode_terminal_input(kb, "[1;", 10, false);
  decode_timeout(kb, 20);
  decode_terminal_input(kb, "5A", 20, false);
  decode_timeout(kb, 100);
  EXPECT_EQ(events_of(kb), "CSUP+C");

  decode_terminal_input(kb, "\xe3\x81", 0, false);
  decode_terminal_input(kb, "\x82", 5, false);
  EXPECT_EQ(events_of(kb), "T:82A0");
}

TEST(Decoder, EscapeThenAKeyInOneReadAndBrokenSequencesSettleOnTimeout) {
  EXPECT_EQ(decode("\x1bx"), "T:001B T:0078");
  EXPECT_EQ(decode("\x1b\x1b[A"), "T:001B CSUP");
  EXPECT_EQ(decode("\x1bO"), "T:001B T:004F");
  Keyboard kb;
  decode_terminal_input(kb, "\x1b[1;", 0, false);
  decode_timeout(kb, ESCAPE_TIMEOUT_MS);
  decode_terminal_input(kb, "q", 30, false);
  EXPECT_EQ(events_of(kb), "T:0071");  // the broken sequence is gone, the key after it is not
}

// Sequences longer than any the terminal sends are dropped whole, with the key after them,
// wherever the reads cut them: none of their bytes becomes a typed character.
TEST(Decoder, OverlongSequencesAreDroppedWholeHoweverTheReadsCutThem) {
  const std::string csi = "\x1b[" + std::string(70, ';') + "A";
  const std::string osc = "\x1b]0;" + std::string(1100, 'x') + "\x1b\\";
  const std::string dcs = "\x1bP" + std::string(1100, 'x') + "\x1b\x1b" "00\\0\x1b\\";  // no ESC right before the first "\\"
  for (const std::string& garbage : {csi, osc, dcs}) {
    const std::string bytes = garbage + "q";
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      Keyboard kb;
      decode_terminal_input(kb, bytes.substr(0, cut), 0, false);
      decode_terminal_input(kb, bytes.substr(cut), 0, false);
      decode_timeout(kb, 1000);
      ASSERT_EQ(events_of(kb), "T:0071") << garbage.substr(0, 2) << " cut at " << cut;
    }
    Keyboard kb;
    size_t held = 0;
    for (const char c : bytes) {
      decode_terminal_input(kb, std::string(1, c), 0, false);
      held = std::max(held, kb.undecoded.size());
    }
    EXPECT_LE(held, 66u) << "an unfinished sequence is held only as far as it matters";
    EXPECT_EQ(events_of(kb), "T:0071");
  }
}

TEST(Decoder, KittyKeyboardProtocol) {
  const Case cases[] = {
      {"\x1b[97u", "T:0061"}, {"\x1b[97;2;65u", "T:0041+S"}, {"\x1b[97;2u", "T:0041+S"},
      {"\x1b[97;5u", "T:0001+C"}, {"\x1b[122;5:2u", "T:001A+C"},  // a repeat counts as a press
      {"\x1b[97;1:3u", ""},                                       // releases are no keys
      {"\x1b[13u", "T:000D"}, {"\x1b[13;5u", "T:000D+C"}, {"\x1b[27u", "T:001B"}, {"\x1b[127u", "T:0008"},
      {"\x1b[9;2u", "T:0009+S"}, {"\x1b[12354u", "T:82A0"},     // あ as a key number
      {"\x1b[97;1;12354u", "T:82A0"},                             // あ as the key's text
      {"\x1b[57376u", "PF13+S"}, {"\x1b[57383u", "PF20+S"}, {"\x1b[57399u", "T:0030"}, {"\x1b[57414u", "T:000D"},
      {"\x1b[1;2:1P", "PF11+S"}, {"\x1b[1;1:3A", ""}, {"\x1b[1;5:1C", "CSRIG+C"},
      {"\x1b[57358u", ""},                                        // caps lock
      {"\x1b[27;5;97~", "T:0001+C"},                              // xterm's other-keys form
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << "bytes: " << c.bytes + 1;
}

TEST(Decoder, KittyModifierKeysTrackTheHeldState) {
  Keyboard kb;
  decode_terminal_input(kb, "\x1b[57441;2u", 0, false);
  EXPECT_TRUE(kb.shift_held);
  decode_terminal_input(kb, "\x1b[57448;5u", 0, false);
  EXPECT_TRUE(kb.ctrl_held);
  decode_terminal_input(kb, "\x1b[57441;1:3u\x1b[57448;1:3u", 0, false);
  EXPECT_FALSE(kb.shift_held);
  EXPECT_FALSE(kb.ctrl_held);
  EXPECT_EQ(events_of(kb), "");
}

TEST(Decoder, SgrMouseReports) {
  const Case cases[] = {
      {"\x1b[<0;10;5M", "M:5,10,0,press"}, {"\x1b[<0;10;5m", "M:5,10,0,release"},
      {"\x1b[<2;80;25M", "M:25,80,2,press"}, {"\x1b[<1;3;3M", "M:3,3,1,press"},
      {"\x1b[<32;3;4M", "M:4,3,0,motion"}, {"\x1b[<35;7;8M", "M:8,7,-1,motion"},
      {"\x1b[<16;2;2M", "M:2,2,0,press"},  // with Ctrl: still a left press
      {"\x1b[<64;1;1M\x1b[<65;1;1M", ""},   // the wheel
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << "bytes: " << c.bytes + 1;
}

TEST(Decoder, GarbageNeverBreaksDecoding) {
  std::mt19937 rng(1991);
  const std::string alphabet = "\x1b[O<;:~uM0123456789?]P\\\x07\xe3\x81\x82\xf0\x9f\x80\xff\x01 aZ";
  for (int round = 0; round < 3000; ++round) {
    Keyboard kb;
    int64_t now = 0;
    for (int chunk = 0; chunk < 6; ++chunk) {
      std::string bytes;
      const int len = static_cast<int>(rng() % 24);
      for (int i = 0; i < len; ++i)
        bytes += rng() % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
      decode_terminal_input(kb, bytes, now, rng() % 8 == 0);
      now += static_cast<int64_t>(rng() % 40);
      decode_timeout(kb, now);
    }
    decode_timeout(kb, now + 1000);
    ASSERT_TRUE(kb.undecoded.empty());
    for (const auto& e : kb.events) {
      if (e.kind == InputEvent::special) {
        ASSERT_LT(e.key, SPECIAL_KEY_COUNT);
      }
      if (e.kind == InputEvent::text) {
        ASSERT_NE(e.code, 0);
      }
    }
    // Whatever came before, the decoder still understands a plain key afterwards.
    kb.events.clear();
    decode_terminal_input(kb, "\x1b[B", now + 2000, false);
    ASSERT_EQ(events_of(kb), "CSDOW");
  }
}

// A paste is one event with its text aside: never keys, so a line feed in it is no Enter.
TEST(Decoder, BracketedPasteIsOneEventWithItsLinesAside) {
  const struct {
    const char* bytes;
    const char* events;
    std::vector<std::string> pastes;  // Shift-JIS with LF between lines
  } cases[] = {
      {"a\x1b[200~one\rtwo\r\nthree\x1b[201~b", "T:0061 P T:0062", {"one\ntwo\nthree"}},
      {"\x1b[200~x\ny\n\x1b[201~", "P", {"x\ny\n"}},
      // Controls, escapes and sequences in the text are dropped; a tab too.
      {"\x1b[200~a\x07\x1b[31mb\x1b]0;t\x07" "c\td\x7f\x1b[201~", "P", {"abcd"}},
      {"\x1b[200~\xe3\x81\x82\x1b[201~\x1b[200~\x1b[201~", "P P", {"\x82\xa0", ""}},
      {"\x1b[200~\x1b[13~\x1b[201~", "P", {""}},  // a function-key string in a paste is no key
  };
  for (const auto& c : cases) {
    Keyboard kb;
    decode_terminal_input(kb, c.bytes, 0, false);
    EXPECT_EQ(events_of(kb), c.events) << c.bytes;
    EXPECT_EQ(std::vector<std::string>(kb.pastes.begin(), kb.pastes.end()), c.pastes) << c.bytes;
  }
  // However the reads cut it, the end mark is found.
  Keyboard kb;
  for (const char b : std::string_view("\x1b[200~ab\r\ncd\x1b[201~z")) decode_terminal_input(kb, std::string(1, b), 0, false);
  EXPECT_EQ(events_of(kb), "P T:007A");
  ASSERT_EQ(kb.pastes.size(), 1u);
  EXPECT_EQ(kb.pastes.front(), "ab\ncd");
}

}  // namespace
}  // namespace chat3
