// Received bytes taken from the line one character at a time: controls dropped, escape
// sequences skipped, the line feed ending a line, the 256-byte limit.
#include <gtest/gtest.h>

#include "line/takeover.h"
#include "receiving_fixture.h"

namespace chat3 {
namespace {

struct Assembly : ::testing::Test, ReceivingFixture {
  void SetUp() override {
    rs.env.line_speed = 9600;
    start_line(rs);
    ASSERT_FALSE(rs.offline);
  }
  // Serves the line as the editor's wait loop does: one character a pass.
  void serve() {
    for (int pass = 0; pass < 10000; ++pass) {
      pump(t.p);
      if (!char_ready(t.p)) return;
      poll_line(rs);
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
  EXPECT_EQ(std::string(slot_text(rs, prev_slot(rs, rs.screen.backscroll.head))).substr(0, 4), "abc\x7f");
}

TEST_F(Assembly, DoubleByteCharactersArriveWhole) {
  t.machine.receive(sj("[::太郎]こんにちは") + "\r\n");
  serve();
  EXPECT_EQ(rs.incoming.line.speaker.str(), sj("太郎") + std::string(16, ' '));
  EXPECT_EQ(row_text(21), "[::太郎]こんにちは");
}

TEST_F(Assembly, LineIsCutAt256Bytes) {
  t.machine.receive(std::string(300, 'y') + "\n");
  serve();
  EXPECT_EQ(row_text(18), std::string(79, 'y'));
  EXPECT_EQ(row_text(21), std::string(256 - 3 * 79, 'y'));
  // A double-byte character that does not fit in the last byte is dropped whole.
  feed(std::string(255, 'z'));
  feed(sj("あ"));
  EXPECT_EQ(rs.incoming.incoming_line.size(), 255u);
  feed("!");
  EXPECT_EQ(rs.incoming.incoming_line.size(), 256u);
}

TEST_F(Assembly, EscapeOnADeadLineDoesNotHang) {
  t.machine.receive("abc\x1b[1");
  pump(t.p);  // the bytes are in the ring; then the line goes
  t.machine.line_is_dead = true;
  serve();  // the escape sequence would wait for ever for its letter
  EXPECT_EQ(rs.incoming.incoming_line.str(), "abc");
}

}  // namespace
}  // namespace chat3
