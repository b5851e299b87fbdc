/*
 * Checks the serial line against a fake machine whose clock moves only in the test. Received bytes
 * go from the fake device through pump_line into the receive ring, and recv_byte, recv_char or
 * take_received take them out; sent bytes queue in the transmit ring and reach line_output as far
 * as line_write_room allows. The OpenLine tests start with port 0 open at 9600, while the others
 * build their own rig because they test opening, inheriting or settings themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

// A line opened on the test machine, with C: mapped as usual.
struct OpenLine : ::testing::Test {
  // Declared ahead of p and m, which refer into it: members are initialized in order of
  // declaration.
  MachineRig t;
  Platform& p = t.p;
  FakeMachine& m = t.machine;

  void SetUp() override {
    // Has to come before set_speed, since it puts the speed back to 300.
    set_defaults(p);
    set_port(p, 0);
    set_speed(p, 9600);
    open_line(p);
    ASSERT_FALSE(open_failed(p));
  }

  // The values repeat every 251 bytes, so data displaced by 256 or another power of two shows up
  // as a mismatch. The value 10, a line feed, occurs too.
  static std::string pattern(int n, int from = 0) {
    std::string s;
    for (int i = from; i < from + n; ++i) s += static_cast<char>(i % 251);
    return s;
  }
  uint8_t take() { return recv_byte(p); }
};

TEST_F(OpenLine, RtsStaysDroppedFrom4142UntilExactly4092AndBytesKeepTheirOrder) {
  m.receive(pattern(5000));
  pump_line(p);
  EXPECT_EQ(p.line.rx_count, RTS_DROP_AT);
  EXPECT_FALSE(p.line.rts);
  EXPECT_EQ(line_status(p) & LINE_RTS, 0u);

  int taken = 0;
  // Stops one byte above the raise mark, so that the single take after the loop is the one that
  // raises RTS. With marks of 4142 and 4092 the loop takes 49 bytes and the 50th brings RTS back.
  for (; p.line.rx_count > RTS_RAISE_AT + 1; ++taken) {
    ASSERT_EQ(take(), static_cast<uint8_t>(taken % 251));
    pump_line(p);  // while dropped, the device is not read
    ASSERT_FALSE(p.line.rts) << "raised at " << p.line.rx_count;
  }
  EXPECT_EQ(p.line.rx_count, RTS_RAISE_AT + 1);
  ASSERT_EQ(take(), static_cast<uint8_t>(taken++ % 251));
  EXPECT_EQ(p.line.rx_count, RTS_RAISE_AT);
  EXPECT_TRUE(p.line.rts);

  // Refills the 50 places just freed; with those marks 5000 - 50 - 4142 = 808 bytes then still
  // wait in the device.
  pump_line(p);  // reading again, up to the drop mark
  EXPECT_EQ(p.line.rx_count, RTS_DROP_AT);
  EXPECT_FALSE(p.line.rts);
  while (p.line.rx_count > 0) ASSERT_EQ(take(), static_cast<uint8_t>(taken++ % 251));
  pump_line(p);
  while (p.line.rx_count > 0) ASSERT_EQ(take(), static_cast<uint8_t>(taken++ % 251));
  EXPECT_EQ(taken, 5000);
  EXPECT_FALSE(p.line.overrun);
}

// Bulk taking stops after the first line feed, wherever the ring's end falls, and keeps the
// order; RTS comes back as it does for single bytes.
TEST_F(OpenLine, TakenInBulkThroughTheLineFeedAcrossTheEndOfTheRing) {
  // Filling and emptying moves the head to ten bytes before the ring's end. Of the next text,
  // "0123456789" then lies at the end and "abcdef" with its line feed at the start.
  m.receive(pattern(RECEIVE_RING - 10));
  pump_line(p);
  for (int i = 0; i < RECEIVE_RING - 10; ++i) ASSERT_EQ(take(), static_cast<uint8_t>(i % 251));
  ASSERT_EQ(p.line.rx_head, RECEIVE_RING - 10);
  std::string letters;  // no line feed among them
  for (int i = 0; i < 4200; ++i) letters += static_cast<char>('a' + i % 26);
  // 17 + 5 + 4200 = 4222 bytes, more than the drop mark, so this pump leaves RTS dropped.
  m.receive("0123456789abcdef\nnext\n" + letters);
  pump_line(p);
  uint8_t out[64];
  int n = take_received(p, out, 64, '\n');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "0123456789abcdef\n");
  // The limit of 3 ends this take before the line feed; the next call goes on from there.
  n = take_received(p, out, 3, '\n');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "nex");
  n = take_received(p, out, 64, '\n');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "t\n");
  // Only 22 bytes are gone by now: 4142 - 22 = 4120 is still above the raise mark of 4092.
  EXPECT_FALSE(p.line.rts);
  uint8_t rest[RECEIVE_RING];
  n = take_received(p, rest, RECEIVE_RING, '\n');  // no line feed in the rest
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rest), n), letters.substr(0, n));
  EXPECT_TRUE(p.line.rts);
  EXPECT_EQ(p.line.rx_count, 0);
}

TEST_F(OpenLine, AByteArrivingAtAFullRingIsLostAndSetsOverrun) {
  // line_received puts bytes straight into the ring, past the drop mark at which pump_line stops
  // reading.
  for (int i = 0; i < RECEIVE_RING; ++i) line_received(p, static_cast<uint8_t>(i % 251));
  EXPECT_FALSE(p.line.overrun);
  line_received(p, 0xEE);
  EXPECT_TRUE(p.line.overrun);
  EXPECT_NE(line_status(p) & LINE_OVERRUN, 0u);
  EXPECT_EQ(p.line.rx_count, RECEIVE_RING);
  // The newest byte is the one dropped; what was already in the ring stays intact.
  for (int i = 0; i < RECEIVE_RING; ++i) ASSERT_EQ(take(), static_cast<uint8_t>(i % 251));
}

TEST_F(OpenLine, FewerThanEightDataBitsClearTheTopBit) {
  p.line.data_bits = 7;
  // 0xC1 without its top bit is 0x41, so both bytes read the same.
  m.receive("\xC1\x41");
  EXPECT_EQ(take(), 0x41);
  EXPECT_EQ(take(), 0x41);
  p.line.data_bits = 8;
  m.receive("\xC1");
  EXPECT_EQ(take(), 0xC1);
}

TEST_F(OpenLine, RecvByteTimesOutWithZeroAndTheFlagOnTheVirtualClock) {
  const int64_t start = m.now;
  // Zero is also an ordinary byte value, so only timed_out tells a time-out from data.
  EXPECT_EQ(recv_byte(p), 0);
  EXPECT_TRUE(timed_out(p));
  EXPECT_EQ(m.now - start, 55000);
  clear_timeout(p);

  // The second argument is a delay from the current time: 55000 already passed, plus 3000, gives
  // 58000.
  m.receive("Z", 3000);
  EXPECT_EQ(recv_byte(p), 'Z');
  EXPECT_FALSE(timed_out(p));
  EXPECT_EQ(m.now - start, 58000);

  p.line.recv_timeout_ms = 1000;
  m.type("x");  // an unread key must not turn the wait into a spin
  EXPECT_EQ(recv_byte(p), 0);
  EXPECT_TRUE(timed_out(p));
  EXPECT_EQ(m.now - start, 59000);
}

TEST_F(OpenLine, SendLineEndsWithTheTerminator) {
  struct Case {
    uint16_t terminator;
    std::string sent;
  };
  // 3338 is 13 * 256 + 10, carriage return in the high byte and line feed in the low one, sent in
  // that order. The value 99 also ends the line with both.
  for (const Case& c : {Case{13, "HELLO\r"}, Case{3338, "HELLO\r\n"}, Case{99, "HELLO\r\n"}}) {
    set_terminator(p, c.terminator);
    m.line_output.clear();
    send_line(p, "HELLO");
    EXPECT_EQ(m.line_output, c.sent) << c.terminator;
  }
  set_terminator(p, 13);
  m.line_output.clear();
  send_line(p, sj("こんにちは"));
  EXPECT_EQ(m.line_output, sj("こんにちは") + "\r");
}

// A far end that stops reading: a line that does not fit the transmit ring is refused at
// once and whole, and goes whole once there is room; never a piece of it.
TEST_F(OpenLine, ALineIsQueuedWholeOrNotAtAll) {
  // "abc" needs 4 bytes with a one-byte terminator and 5 with two, so each pair of cases sits just
  // below and just at the fit.
  struct Case {
    uint16_t terminator;
    int room;  // left in the ring
    bool fits;
  } cases[] = {
      {13, 3, false}, {13, 4, true}, {3338, 4, false}, {3338, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.terminator << " " << c.room);
    set_terminator(p, c.terminator);
    // The device accepts nothing, so the fill stays in the transmit ring and leaves exactly c.room
    // bytes.
    m.line_write_room = 0;
    m.line_output.clear();
    const std::string fill = pattern(TRANSMIT_RING - c.room);
    ASSERT_TRUE(send_bytes(p, fill));
    const int64_t start = m.now;
    EXPECT_EQ(send_line(p, "abc"), c.fits);
    EXPECT_EQ(m.now, start) << "nothing waits for the far end";
    EXPECT_FALSE(timed_out(p));
    const std::string end = c.terminator == 13 ? "\r" : "\r\n";
    EXPECT_EQ(transmit_pending(p), TRANSMIT_RING - c.room + (c.fits ? 3 + static_cast<int>(end.size()) : 0));
    m.line_write_room = 1 << 20;
    // Where "abc" fitted, the ring is full at this point, so send_line has to hand queued bytes to
    // the device before it judges the room for "de".
    EXPECT_TRUE(send_line(p, "de"));
    EXPECT_EQ(transmit_pending(p), 0);
    EXPECT_EQ(m.line_output, fill + (c.fits ? "abc" + end : "") + "de" + end);
  }
  EXPECT_FALSE(send_bytes(p, pattern(TRANSMIT_RING + 1)));
  // The text alone would fill the empty ring, leaving no place for the terminator.
  EXPECT_FALSE(send_line(p, pattern(TRANSMIT_RING)));
  EXPECT_EQ(transmit_pending(p), 0);
}

TEST_F(OpenLine, CharReadyWantsBothBytesOfADoubleByteCharacter) {
  const std::string a = sj("あ");
  m.receive(a.substr(0, 1));
  m.receive(a.substr(1), 10);
  // With only the lead byte here, recv_char would have to wait for the second one, due at 10 ms.
  EXPECT_FALSE(char_ready(p));
  m.now = 10;
  EXPECT_TRUE(char_ready(p));
  EXPECT_EQ(recv_char(p), 0x82A0);
  m.receive("A");
  EXPECT_TRUE(char_ready(p));
  EXPECT_EQ(recv_char(p), 'A');
  EXPECT_FALSE(char_ready(p));
}

TEST_F(OpenLine, ADeadLineIsNoLongerPolledAndNeverWaited) {
  m.line_is_dead = true;
  pump_line(p);
  EXPECT_TRUE(line_dead(p));
  EXPECT_NE(line_status(p) & LINE_DEAD, 0u);
  const int64_t start = m.now;
  // A dead line reports a time-out at once; otherwise each read would cost the full 55000 ms.
  EXPECT_EQ(recv_byte(p), 0);
  EXPECT_TRUE(timed_out(p));
  EXPECT_EQ(m.now, start);
  EXPECT_FALSE(send_line(p, "lost"));
  EXPECT_EQ(transmit_pending(p), 0);
  EXPECT_EQ(m.line_output, "");
}

TEST_F(OpenLine, CloseHandsOverWhatIsQueuedAndCloseIsOnce) {
  m.line_write_room = 0;
  EXPECT_TRUE(send_bytes(p, "bye"));
  // Room appears only after "bye" was queued, so the bytes can reach the device only during the
  // closing.
  m.line_write_room = 10;
  close_line(p);
  restore_uart(p);
  EXPECT_EQ(m.line_output, "bye");
  EXPECT_EQ(m.closes, 1);
  EXPECT_FALSE(p.line.open);
  close_line(p);
  EXPECT_EQ(m.closes, 1);
  // Closing also gives back the memory of the rings.
  EXPECT_EQ(p.memory.in_use, 0u);
}

TEST(SerialOpen, OwnedLineOpensTheDeviceOfThePortWithTheSpeedAndKeepFlag) {
  // The variables count ports from 1, the program from 0: CHAT_PORT1 replaces the device of port
  // 0.
  struct Case {
    int port;
    const char* env_name;
    const char* env_value;
    bool keep;
    std::string device;
  };
  const Case cases[] = {
      {0, nullptr, nullptr, false, "/dev/ttyS0"},
      {1, nullptr, nullptr, true, "/dev/ttyS1"},
      {0, "CHAT_PORT1", "/dev/ttyUSB0", false, "/dev/ttyUSB0"},
      {1, "CHAT_PORT2", "/home/me/.chat3-line", false, "/home/me/.chat3-line"},
  };
  for (const Case& c : cases) {
    MachineRig t;
    if (c.env_name) t.machine.env[c.env_name] = c.env_value;
    EXPECT_EQ(runtime_user_count(t.p), 1);
    set_defaults(t.p);
    set_port(t.p, c.port);
    set_speed(t.p, 2400);
    keep_line_parameters(t.p, c.keep);
    open_line(t.p);
    ASSERT_EQ(t.machine.opens.size(), 1u);
    EXPECT_EQ(t.machine.opens[0].device, c.device);
    EXPECT_EQ(t.machine.opens[0].speed, 2400);
    EXPECT_EQ(t.machine.opens[0].keep_parameters, c.keep);
    open_line(t.p);  // already open: nothing
    EXPECT_EQ(t.machine.opens.size(), 1u);
  }
}

TEST(SerialOpen, ADeviceThatCannotBeHadIsAnOpenFailureAndLeavesNothingToClose) {
  for (LineOpenResult r : {LineOpenResult::cannot_open, LineOpenResult::not_a_tty, LineOpenResult::busy}) {
    MachineRig t;
    t.machine.open_result = r;
    keep_line_parameters(t.p, true);  // even with the parent's parameters kept
    open_line(t.p);
    EXPECT_TRUE(open_failed(t.p));
    EXPECT_FALSE(t.p.line.open);
    // Closing after a failed open must not reach the device, as no line was obtained.
    close_line(t.p);
    restore_uart(t.p);
    EXPECT_EQ(t.machine.closes, 0);
  }
}

TEST(SerialOpen, TheInheritedLineIsUsedAsItStandsAndNeverOpenedOrClosed) {
  MachineRig t;
  t.machine.inherited = true;
  EXPECT_EQ(runtime_user_count(t.p), 2);
  t.machine.receive("hi");
  EXPECT_TRUE(char_ready(t.p));  // bytes flow without any open
  EXPECT_EQ(recv_byte(t.p), 'h');
  open_line(t.p);
  EXPECT_TRUE(t.machine.opens.empty());
  EXPECT_FALSE(open_failed(t.p));
  send_line(t.p, "x");
  EXPECT_EQ(t.machine.line_output, "x\r");
  close_line(t.p);
  EXPECT_EQ(t.machine.closes, 0);
  // The 'i' arrived together with the 'h'; neither open_line nor close_line may discard it on an
  // inherited line.
  EXPECT_EQ(recv_byte(t.p), 'i');
}

TEST(SerialSettings, BadPortNumberIsFatal) {
  MachineRig t;
  // -1 and 2 lie directly outside the valid ports 0 and 1.
  for (int bad : {-1, 2, 7}) {
    try {
      set_port(t.p, bad);
      ADD_FAILURE() << bad;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.text, sj("ポート番号が異常です。"));
    }
  }
  set_port(t.p, 1);
  EXPECT_EQ(t.p.line.port, 1);
}

TEST(SerialSettings, DefaultsAndSpeeds) {
  MachineRig t;
  // Values other than the defaults, so that set_defaults has to overwrite them to pass.
  t.p.line.recv_timeout_ms = 5;
  t.p.line.data_bits = 7;
  set_speed(t.p, 9600);
  set_defaults(t.p);
  EXPECT_EQ(t.p.line.speed, 300);
  EXPECT_EQ(t.p.line.data_bits, 8);
  EXPECT_EQ(t.p.line.recv_timeout_ms, 55000);
  EXPECT_EQ(t.p.line.send_timeout_ms, 30000);
  for (int bps : {600, 1200, 2400, 4800, 9600, 19200}) {
    set_speed(t.p, bps);
    EXPECT_EQ(t.p.line.speed, bps);
  }
  // 1234 is not among the speeds above; afterwards the line stands at 19200, also the last speed
  // set in the loop.
  set_speed(t.p, 1234);
  EXPECT_EQ(t.p.line.speed, 19200);
}

TEST(SerialSettings, NoMemoryForTheRingsIsFatal) {
  MachineRig t;
  // One byte less than both rings need together. This ends in a FatalError, unlike a device that
  // cannot be opened, which only sets open_failed.
  t.machine.free_memory = RECEIVE_RING + TRANSMIT_RING - 1;
  try {
    open_line(t.p);
    ADD_FAILURE();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.text, sj("メモリ不足で通信機能が使えません。"));
  }
}

}  // namespace
}  // namespace chat3
