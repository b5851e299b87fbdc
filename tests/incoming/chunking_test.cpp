// However the line's reads split a stream, the whole run ends with the same screen, the
// same log and the same backscroll as when the stream came in one read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/helpers.h"
#include "support/stream/stream_run.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

// Lines that put a lead byte before ESC, before a byte below 0x40 and before the line end,
// half-width katakana, 0x80, 0xA0, 0xFD to 0xFF, a trail byte that is a letter, and
// sequences, so that some split point falls inside each.
std::string hazard_stream() {
  return sj("[USR00002:01:Taro]こん") + "\x81\x1b[31mRED\x1b[0m\r\n" +
         "[::Ann]\x81" "1\xb1\xb2\xdf\x80\xa0\xfd\xfe\xff" "x\r\n" +
         "[::Bob]\x83" "A\x88\x9f\x81\r\n" +
         "\x9f\x7f \x1b[1;32" "mgreen\x1b[m\xe0\n" +
         sj("[::花子]") + "\x1b]0;t\x07" + sj("ｶﾅと漢字") + "\x82\r\n";
}

std::string grid_text(const Grid& g) {
  std::string s;
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    s += std::to_string(r + 1) + "|";
    for (const Cell& c : g[r]) s += static_cast<char>(c.ch ? c.ch : ' ');
    s += "\n";
  }
  return s;
}

bool same_grid(const Grid& a, const Grid& b) {
  for (int r = 0; r < SCREEN_ROWS; ++r)
    for (int c = 0; c < SCREEN_COLS; ++c)
      if (a[r][c].ch != b[r][c].ch || a[r][c].attr != b[r][c].attr) return false;
  return true;
}

// The stream cut at the given offsets, in order.
std::vector<std::string> cut_at(const std::string& s, std::vector<size_t> cuts) {
  std::vector<std::string> reads;
  size_t from = 0;
  cuts.push_back(s.size());
  for (size_t at : cuts) {
    reads.push_back(s.substr(from, at - from));
    from = at;
  }
  return reads;
}

void expect_same_run(const test::StreamResult& whole, const test::StreamResult& split) {
  EXPECT_TRUE(same_grid(whole.grid, split.grid)) << "whole:\n" << grid_text(whole.grid) << "split:\n"
                                                 << grid_text(split.grid);
  EXPECT_EQ(whole.log, split.log);
  EXPECT_EQ(whole.backscroll, split.backscroll);
}

TEST(Chunking, EverySplitPointGivesTheScreenAndTheLogOfTheWholeStream) {
  const std::string stream = hazard_stream();
  struct Screen {
    const char* name;
    bool sjis;
    const char* keys;
  } screens[] = {{"UTF-8 screen", false, ""}, {"Shift-JIS screen", true, ""},
                 {"five windows", false, "\x17u"}};  // Ctrl-W U
  for (const Screen& screen : screens) {
    test::StreamOptions o;
    o.sjis_output = screen.sjis;
    o.keys_before = screen.keys;
    const test::StreamResult whole = test::run_stream({stream}, o);
    ASSERT_EQ(whole.exit_code, 0);
    // The unsplit run is the reference only if it took every line.
    ASSERT_EQ(occurrences(whole.log, "\r\n"), 5u) << whole.log;
    ASSERT_NE(whole.log.find("RED"), std::string::npos);
    for (size_t at = 1; at < stream.size(); ++at) {
      SCOPED_TRACE(testing::Message() << screen.name << ", split at " << at);
      expect_same_run(whole, test::run_stream(cut_at(stream, {at}), o));
    }
  }
}

TEST(Chunking, ThreeReadsGiveTheScreenAndTheLogOfTheWholeStream) {
  const std::string stream = hazard_stream();
  const test::StreamResult whole = test::run_stream({stream});
  for (size_t first = 1; first + 1 < stream.size(); first += 5) {
    for (size_t gap : {1, 2, 3}) {
      const size_t second = first + gap;
      if (second >= stream.size()) continue;
      SCOPED_TRACE(testing::Message() << "split at " << first << " and " << second);
      expect_same_run(whole, test::run_stream(cut_at(stream, {first, second})));
    }
  }
}

TEST(Chunking, EveryByteAReadOfItsOwn) {
  const std::string stream = hazard_stream();
  std::vector<std::string> reads;
  for (const char c : stream) reads.emplace_back(1, c);
  expect_same_run(test::run_stream({stream}), test::run_stream(reads));
}

}  // namespace
}  // namespace chat3
