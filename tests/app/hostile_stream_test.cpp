// Hostile bytes from the line through a whole run: only the program's own forms reach the
// terminal, nothing is answered on the line, and no control byte but CR LF reaches the log,
// the backscroll or CHAT.MES.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "support/allow_list.h"
#include "support/helpers.h"
#include "support/stream/stream_run.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

// What a hostile service sends: the queries a terminal would answer, strings, 8-bit
// controls, every byte alone and after a lead byte, and sequences far too long. Each line
// ends in BEL "zz END<n>": a BEL ends any string and a z any sequence still being skipped,
// so "z END<n>" is logged unless the line is cut. The last line is plain.
std::vector<std::string> hostile_lines() {
  std::vector<std::string> pieces = {
      "\x1b[c", "\x1b[>c", "\x1b[=c", "\x1b[6n", "\x1b[5n", "\x1b[?6n", "\x05", "\x1bP$qm\x1b\\",
      "\x1bP$q\"p\x1b\\", "\x1b]52;c;?\x07", "\x1b]52;p;?\x1b\\", "\x1b[18t", "\x1b[21t", "\x1b[14t", "\x1b[13t",
      "\x1b[?u", "\x1b[?2026$p", "\x1b[>0q", "\x1b]0;owned\x07", "\x1b]2;x\x1b\\", "\x1b]10;?\x07",
      "\x1bPq#0;2;0;0;0\x1b\\", "\x1b_Gf=24;AAAA\x1b\\", "\x1b^private\x1b\\", "\x1bXsos\x1b\\", "\x1b" "c",
      "\x9b" "6n", "\x9b" "c", "\x9d" "0;t\x9c", "\x90q\x9c", "\x9f" "x\x9c", "\x9e" "x\x9c", "\x98" "x\x9c",
      "\xc2\x9b" "6n", "\x1b[" + std::string(5000, '9'), "\x1b]" + std::string(5000, ';'),
      "\x1b[?1049l\x1b[?1000h\x1b[?25l\x1b[r\x1b[2J", "\x1b[38;5;196m\x1b[1;4;5;7m", "\x0e\x0f\x1b(0qqq\x1b(B",
  };
  for (int b = 0; b < 256; ++b) {
    pieces.push_back(std::string("x") + static_cast<char>(b) + "y");
    pieces.push_back(std::string("\x81") + static_cast<char>(b) + "y");
    pieces.push_back(std::string("\x9f\x1b") + static_cast<char>(b) + "y");
  }
  std::vector<std::string> lines;
  for (size_t i = 0; i < pieces.size(); ++i)
    lines.push_back("[USR0000" + std::to_string(i % 7) + ":01:Eve]" + pieces[i] + "\x07zz END" + std::to_string(i) + "\r\n");
  std::mt19937 rng(17);
  for (int i = 0; i < 60; ++i) {
    std::string s = "[::R" + std::to_string(i) + "]";
    for (int k = static_cast<int>(rng() % 120); k > 0; --k) s += static_cast<char>(rng() % 256);
    lines.push_back(s + "\n");
  }
  lines.push_back("[::Ann]the end\r\n");
  return lines;
}

std::vector<std::string> in_reads(const std::vector<std::string>& lines, size_t read_size) {
  std::string all;
  for (const auto& l : lines) all += l;
  std::vector<std::string> reads;
  if (read_size == 0) return {all};
  for (size_t at = 0; at < all.size(); at += read_size) reads.push_back(all.substr(at, read_size));
  return reads;
}

// Where the first byte below 0x20 stands, CR LF pairs allowed or not; -1 for none.
long first_control(std::string_view text, bool crlf_allowed) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (crlf_allowed && b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    else if (b < 0x20) return static_cast<long>(i);
  }
  return -1;
}

struct Mode {
  const char* name;
  bool sjis, synchronized, ambiguous_wide, mouse;
  size_t read_size;  // 0: the whole stream in one read
  const char* keys = "";  // typed first
};

constexpr Mode MODES[] = {
    {"UTF-8 screen, one read", false, false, false, false, 0},
    {"UTF-8 screen, synchronized, mouse, 7-byte reads", false, true, false, true, 7},
    {"UTF-8 screen, ambiguous wide, byte by byte", false, false, true, false, 1},
    {"Shift-JIS screen, one read", true, false, false, false, 0},
    {"Shift-JIS screen, synchronized, 3-byte reads", true, true, false, false, 3},
    {"five windows, 5-byte reads", false, false, false, false, 5, "\x17u"},  // Ctrl-W U
    {"seven windows, Shift-JIS screen, one read", true, false, false, false, 0, "\x17w"},
};

TEST(HostileStream, OnlyTheProgramsFormsReachTheTerminalAndNothingIsAnswered) {
  const std::vector<std::string> lines = hostile_lines();
  for (const Mode& mode : MODES) {
    SCOPED_TRACE(mode.name);
    test::StreamOptions o;
    o.sjis_output = mode.sjis;
    o.synchronized_output = mode.synchronized;
    o.ambiguous_wide = mode.ambiguous_wide;
    o.mouse = mode.mouse;
    o.keys_before = mode.keys;
    o.time_mode = 3;
    const test::StreamResult r = test::run_stream(in_reads(lines, mode.read_size), o);
    EXPECT_EQ(r.exit_code, 0);
    test::AllowList list;
    list.sjis_output = mode.sjis;
    EXPECT_EQ(test::allow_list_feed(list, r.terminal), "");
    EXPECT_EQ(test::allow_list_finish(list), "");
    EXPECT_EQ(r.line, "") << "an answer went out on the line";
    // The lines were shown up to the last.
    std::string screen;
    for (const ScreenRow& row : r.grid)
      for (const Cell& c : row) screen += static_cast<char>(c.ch);
    EXPECT_NE(screen.find("[::Ann]the end"), std::string::npos);
  }
}

TEST(HostileStream, NoControlByteReachesTheLogOrTheBackscroll) {
  const std::vector<std::string> lines = hostile_lines();
  for (const Mode& mode : MODES) {
    SCOPED_TRACE(mode.name);
    test::StreamOptions o;
    o.sjis_output = mode.sjis;
    o.keys_before = mode.keys;
    o.time_mode = 3;  // the minute marks are written too
    const test::StreamResult r = test::run_stream(in_reads(lines, mode.read_size), o);
    EXPECT_EQ(first_control(r.log, true), -1) << r.log;
    for (const std::string& stored : r.backscroll) EXPECT_EQ(first_control(stored, false), -1) << stored;
    // Every hostile line reached the log, each as a line of its own.
    for (size_t i = 0; i + 61 < lines.size(); ++i)
      if (lines[i].size() < 200)
        ASSERT_NE(r.log.find("z END" + std::to_string(i) + "\r\n"), std::string::npos) << "line " << i;
    EXPECT_GE(r.backscroll.size(), 190u);
  }
}

// CHAT.MES is written from the list of messages: those read from the file at the start and
// those registered from the input line.
TEST(HostileStream, NoControlByteReachesTheMessagesFile) {
  std::string old_file;
  for (int b = 0; b < 0x20; ++b)
    if (b != '\r' && b != '\n') old_file += "m" + std::to_string(b) + static_cast<char>(b) + "x\r\n";
  test::StreamOptions o;
  o.messages_file = old_file;
  // Typed controls; then the message registered (F6).
  o.keys = "typed\t\x16\x01\x7f" "z" + xterm_key_bytes(PF1 + 5);
  const test::StreamResult r = test::run_stream({"[::Ann]hi \x1b[31mthere\x07\r\n"}, o);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(first_control(r.messages, true), -1) << r.messages;
  EXPECT_NE(r.messages.find("m9"), std::string::npos) << "the old messages were kept";
  EXPECT_NE(r.messages.find("typed"), std::string::npos) << "the new one was registered";
}

}  // namespace
}  // namespace chat3
