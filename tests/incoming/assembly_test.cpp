// Received bytes taken from the line one character at a time: controls dropped, escape
// sequences and strings skipped, lead bytes paired, the line feed ending a line, long lines
// kept and the 2048-byte limit.
#include <gtest/gtest.h>

#include <vector>

#include "input/input_line.h"
#include "screen/line_editor.h"
#include "app/run_state.h"
#include "line/takeover.h"
#include "receiving_fixture.h"

namespace chat3 {
namespace {

struct Assembly : ::testing::Test, ReceivingFixture {
  void SetUp() override {
    rs.env.line_speed = 9600;
    Screen screen = screen_of(rs);
    start_line(rs.line, screen);
    ASSERT_FALSE(rs.line.offline);
  }
  // Serves the line as the editor's wait loop does: one character a pass.
  void serve() {
    for (int pass = 0; pass < 10000; ++pass) {
      pump(t.p);
      if (!byte_ready(t.p)) return;
      poll_line(rs.incoming, rs.platform);
    }
  }
};

TEST_F(Assembly, CarriageReturnsVanishAndACrLfPairEndsOneLine) {
  t.machine.receive("[::Ann]one\r\n[::Ann]t\rwo\r\n\r\n");
  serve();
  EXPECT_EQ(row_text(20), "[::Ann]one");
  EXPECT_EQ(row_text(21), "[::Ann]two");
  EXPECT_TRUE(rs.incoming.incoming_line.empty());
}

TEST_F(Assembly, EscapeSequencesAreSkippedUpToTheLetter) {
  t.machine.receive("\x1b[1;32mHi\x1b[0m there\x1b[2j!\n");
  serve();
  EXPECT_EQ(row_text(21), "Hi there!") << "a lower-case final letter ends a sequence too";
}

TEST_F(Assembly, OtherControlCharactersAreDropped) {
  t.machine.receive("a\tb\x01" "c\x7f\n");
  serve();
  EXPECT_EQ(std::string(slot_text(rs.screen.backscroll, newest_slot())).substr(0, 4), "abc\x7f");
}

TEST_F(Assembly, DoubleByteCharactersArriveWhole) {
  t.machine.receive(sj("[::太郎]こんにちは") + "\r\n");
  serve();
  EXPECT_EQ(rs.incoming.line.speaker.str(), sj("太郎") + std::string(16, ' '));
  EXPECT_EQ(row_text(21), "[::太郎]こんにちは");
}

// A line of the demo room's length: 330 bytes ending "END".
std::string long_line() {
  std::string s = "[::Ann]";
  for (int i = 0; s.size() < 327; ++i) s += (i < 10 ? "00" : "0") + std::to_string(i) + "-abcdefghi ";
  s.resize(327);
  return s + "END";
}

TEST_F(Assembly, ALongLineIsKeptWholeInPieces) {
  open_log(rs.files.log, rs.disk, screen, false);
  rs.incoming.my_handle.assign("Me                  ");
  const std::string whole = long_line() + " Me";  // the mention lies beyond byte 256
  t.machine.receive(whole + "\r\n");
  serve();
  flush_log_if_idle(rs.files.log, screen);
  std::string log;
  for (int r = 0; r < 5; ++r) {
    const std::string piece = whole.substr(79 * r, 79);
    EXPECT_EQ(row_text(17 + r), piece);
    EXPECT_EQ(t.attr(17 + r, 1), MENTION_ATTR) << "the analysis saw the whole text";
    log += piece + "\r\n";
  }
  EXPECT_EQ(today_log(), log);
  EXPECT_EQ(newest_stored(), whole.substr(4 * 79));
  EXPECT_EQ(rs.incoming.line.speaker.str(), "Ann                 ");
  EXPECT_EQ(rs.incoming.line.message_text.str(), whole.substr(7));
}

TEST_F(Assembly, EscapeOnADeadLineDoesNotHang) {
  t.machine.receive("abc\x1b[1");
  pump(t.p);  // the bytes are in the ring; then the line goes
  t.machine.line_is_dead = true;
  serve();  // the escape sequence would wait for ever for its letter
  EXPECT_EQ(rs.incoming.incoming_line.str(), "abc");
}

// A run whose received bytes arrive in reads 100 ms apart, on a line of its own or on the
// parent's, with the log open so that every byte that reaches it can be seen.
struct LineRun : ReceivingFixture {
  explicit LineRun(bool handed_over) {
    rs.env.line_speed = 9600;
    t.machine.inherited = handed_over;
    rs.line.owns_line = runtime_user_count(t.p) == 1;
    start_line(rs.line, screen);
    open_log(rs.files.log, rs.disk, screen, false);
  }
  // After each read the line is served as the editor's wait loop serves it.
  std::string logged_after(const std::vector<std::string>& reads) {
    const int64_t start = t.machine.now;
    for (size_t i = 0; i < reads.size(); ++i) t.machine.receive(reads[i], 100 * static_cast<int64_t>(i + 1));
    for (size_t i = 0; i < reads.size(); ++i) {
      t.machine.now = std::max<int64_t>(t.machine.now, start + 100 * static_cast<int64_t>(i + 1));
      for (int pass = 0; pass < 10000 && byte_ready(t.p); ++pass) poll_line(rs.incoming, rs.platform);
    }
    flush_log_if_idle(rs.files.log, screen);
    return today_log();
  }
};

std::vector<std::string> bytewise(std::string_view s) {
  std::vector<std::string> reads;
  for (char c : s) reads.emplace_back(1, c);
  return reads;
}

const std::string GETA = "\x81\xac";  // 〓

struct ReadsCase {
  const char* name;
  std::vector<std::string> reads;
  std::string logged;
};

// Beyond 2048 bytes the line is cut where a whole character no longer fits: the rest of the
// line is dropped, the line ends in a mark, and the log says how much was not kept.
TEST(ReceivedReads, ALineBeyondItsRoomIsCutWithAMarkAndTheCutIsLogged) {
  const std::string mark = sj("（以下略）");
  auto pieces = [](const std::string& line) {
    std::string out;
    for (size_t at = 0; at < line.size();) {
      const ScreenPiece cut = cut_piece(std::string_view(line).substr(at), 79);
      out += std::string(cut.piece) + "\r\n";
      at += cut.piece.size();
    }
    return out;
  };
  struct Case {
    const char* name;
    std::string sent, kept;
    int dropped;
  } cases[] = {
      {"exactly 2048 bytes", std::string(2048, 'y'), std::string(2048, 'y'), 0},
      {"3000 bytes", std::string(3000, 'y'), std::string(2048, 'y') + mark, 952},
      // The double-byte character that does not fit is dropped whole and counted with the
      // rest; sequences after the cut are still skipped, a lone lead byte counts as 〓.
      {"a character across the limit", std::string(2047, 'z') + sj("あﾊ!") + "\x1b[1m\x1b]0;t\x07\x81",
       std::string(2047, 'z') + mark, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRun run(false);
    std::string expected = pieces(c.kept);
    if (c.dropped) expected += "+--cut: " + std::to_string(c.dropped) + " bytes not kept-->\r\n";
    expected += "[::Bob]next\r\n";
    EXPECT_EQ(run.logged_after({c.sent + "\r\n", "[::Bob]next\r\n"}), expected);
    EXPECT_EQ(run.rs.incoming.line.speaker.str(), "Bob                 ") << "the next line is whole";
  }
}

TEST(ReceivedReads, SequencesAndLeadBytesHoweverTheReadsSplitThem) {
  const ReadsCase cases[] = {
      {"sequence split across reads", {"[::Ann]ab\x1b[3", "3;44mcd\n"}, "[::Ann]abcd\r\n"},
      {"ESC at the end of a read", {"[::Ann]ab\x1b", "[0mcd\n"}, "[::Ann]abcd\r\n"},
      {"every byte a read of its own", bytewise("x\x1b[1;32my\x1b[0m!\n"), "xy!\r\n"},
      {"a line feed ends the sequence and the line", {"[::Ann]a\x1b[1\n[::Bob]b\n"}, "[::Ann]a\r\n[::Bob]b\r\n"},
      {"64 bytes after ESC at most", {"\x1b[" + digits(69) + "text\n"}, "345678text\r\n"},
      {"a letter as the 64th byte still ends it", {"\x1b[" + digits(62) + "m" + "ok\n"}, "ok\r\n"},
      // Bytes, not characters: the letter after a lead-range byte ends the sequence.
      {"a letter after a lead byte inside a sequence", {"\x1b[\x83" "Aok\n"}, "ok\r\n"},
      {"lead bytes before ESC", {"[U:01:M]hi \x81\x1b[2J\x81\x1b[31mRED\n"}, "[U:01:M]hi " + GETA + GETA + "RED\r\n"},
      {"a lead byte before the line feed", {"[::Ann]a\x81\n[::Bob]b\n"}, "[::Ann]a" + GETA + "\r\n[::Bob]b\r\n"},
      {"a lead byte before a byte that cannot follow it", {"\x81" "1\xe0\xfd\x9f\x7f\n"}, GETA + "1" + GETA + "\xfd" + GETA + "\x7f\r\n"},
      {"lead byte and trail byte in two reads", {"[::Ann]\x82", "\xa0!\n"}, "[::Ann]" + sj("あ") + "!\r\n"},
      {"a trail byte that is a letter", {"[::Ann]\x83", "A\x1b[m\n"}, "[::Ann]" + sj("ア") + "\r\n"},
  };
  for (bool handed_over : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (handed_over ? ", handed-over line" : ", own line"));
      LineRun run(handed_over);
      EXPECT_EQ(run.logged_after(c.reads), c.logged);
      EXPECT_TRUE(run.rs.incoming.incoming_line.empty());
    }
  }
}

// A string (OSC, DCS, APC, PM, SOS) is skipped to its BEL or ESC \\, whatever letters it
// holds; other sequences end at their own last byte, and an ESC that begins none goes alone.
TEST(ReceivedReads, StringsAndShortSequencesAreSkippedWhole) {
  const std::string taro = "[ABC12345:01:Taro]hi\r\n";
  const ReadsCase cases[] = {
      {"OSC ended by BEL", {"\x1b]0;title\x07" + taro}, taro},
      {"OSC ended by ESC \\, the next line whole", {"\x1b]2;name\x1b\\" + taro}, taro},
      {"OSC on a line of its own: no line", {"\x1b]0;user@host: ~\x07\r\n" + taro}, taro},
      {"DCS", {"ok\x1bP1$r0;1m\x1b\\!\n"}, "ok!\r\n"},
      {"APC", {"\x1b_Gi=1;AAAA\x1b\\ok\n"}, "ok\r\n"},
      {"PM", {"\x1b^private\x07ok\n"}, "ok\r\n"},
      {"SOS", {"\x1bXstart of string\x1b\\ok\n"}, "ok\r\n"},
      {"a string holding a line feed", {"\x1b]0;a\nb\x07" + taro}, taro},
      {"CAN ends a string", {"\x1b]0;t\x18ok\n"}, "ok\r\n"},
      {"an ESC inside a string ends it and starts its own sequence", {"\x1b]0;t\x1b[1mok\n"}, "ok\r\n"},
      {"4096 bytes of a string at most", {"\x1b]" + std::string(4096, 's') + "rest\n"}, "rest\r\n"},
      {"a stray ESC \\ takes nothing after it", {"\x1b\\" + taro}, taro},
      {"two-byte sequences", {"\x1b" "7saved\x1b" "8\x1b=\x1b" "cok\n"}, "savedok\r\n"},
      {"a charset designation", {"\x1b(B\x1b[mplain\x1b)0\n"}, "plain\r\n"},
      {"ESC before a byte that starts no sequence", {"a\x1b\x82\xa0" "b\x1b\xb1\n"}, "a" + sj("あ") + "b" + sj("ｱ") + "\r\n"},
      {"ESC ESC", {"\x1b\x1b[31mred\n"}, "red\r\n"},
  };
  for (const auto& c : cases) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (split ? ", a byte a read" : ""));
      LineRun run(false);
      std::string whole;
      for (const auto& r : c.reads) whole += r;
      EXPECT_EQ(run.logged_after(split ? bytewise(whole) : c.reads), c.logged);
      EXPECT_TRUE(run.rs.incoming.incoming_line.empty());
    }
  }
  // The speaker after a string is found.
  LineRun run(false);
  run.logged_after({"\x1b]2;name\x1b\\" + taro});
  EXPECT_EQ(run.rs.incoming.line.speaker.str(), "Taro                ");
}

TEST(ReceivedReads, NoByteBelowBlankReachesTheLogButItsLineEnds) {
  std::string bytes;
  int leads = 0;
  for (int b = 0; b <= 0xFF; ++b) {
    if (is_trail_byte(static_cast<uint8_t>(b))) continue;
    bytes += "[::Ann]x\x81";
    bytes += static_cast<char>(b);
    bytes += "y\n";
    ++leads;
  }
  LineRun run(false);
  const std::string log = run.logged_after({bytes});
  for (size_t i = 0; i < log.size(); ++i) {
    const auto b = static_cast<uint8_t>(log[i]);
    if (b == '\r' && i + 1 < log.size() && log[i + 1] == '\n') ++i;
    else EXPECT_GE(b, 0x20) << "byte " << i << " of the log";
  }
  EXPECT_EQ(occurrences(log, GETA), static_cast<size_t>(leads)) << "each lone lead byte is one replacement character";
}

// A lone ESC and then silence: the edit goes on, keys are taken and the clock ticks.
TEST(ReceivedReads, ALoneEscapeHoldsNothingUp) {
  for (bool handed_over : {false, true}) {
    SCOPED_TRACE(handed_over ? "handed-over line" : "own line");
    LineRun run(handed_over);
    RunState& rs = run.rs;
    Screen screen = screen_of(rs);
    rs.env.time_mode = 2;
    init_line_editor(rs.input, rs.screen);
    show_input_prompt(rs.input, screen);
    run.t.machine.receive("[::Ann]hi\x1b", 100);
    run.t.machine.type("x", 1000);
    run.t.machine.type("\r", 5500);
    EXPECT_EQ(edit_input_line(screen).str(), "x");
    EXPECT_EQ(run.t.row(1).substr(66, 8), "00:00:05") << "the elapsed time went on being drawn";
    EXPECT_EQ(rs.incoming.incoming_line.str(), "[::Ann]hi");
    // The next line feed still ends the line, whatever came between.
    EXPECT_EQ(run.logged_after({"[2\n[::Bob]b\n"}), "[::Ann]hi\r\n[::Bob]b\r\n");
  }
}

}  // namespace
}  // namespace chat3
