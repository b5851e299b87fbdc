// A port that names a service on the network: the wait for the connection under its status
// box, and the ways it ends.
#include <gtest/gtest.h>

#include "line/connect.h"
#include "screen/popups.h"
#include "line/takeover.h"
#include "support/machine_helpers.h"
#include "line_rig.h"

namespace chat3 {
namespace {

// Runs start_line on the fake machine with network addresses in CHAT_PORT1 and checks how the wait
// for the connection ends. Each test sets the port through start, scripts the connection with
// connect_outcome and connect_done_at_ms on the machine's simulated clock, and only then calls
// start_line, which returns once the line is in use or offline. Terminal output accumulates, so
// shown still finds a box that has since closed, while row 22 tells what is on the screen now.
struct ConnectRun {
  LineRig t{false};
  FakeMachine& m = t.machine;
  // The rig is built unstarted so that the port is in the environment before the platform starts.
  void start(const std::string& port) {
    m.env["CHAT_PORT1"] = port;
    t.start();
    t.line.owns_line = runtime_user_count(t.p) == 1;
    t.env.line_speed = 2400;
  }
  bool shown(const std::string& text) const { return m.terminal_output.find(text) != std::string::npos; }
  void start_line_offline_because(const std::string& reason) {
    start_line(t.line, t.screen);
    EXPECT_TRUE(t.line.offline);
    EXPECT_FALSE(t.p.line.open);
    EXPECT_FALSE(line_connecting(t.p));
    EXPECT_TRUE(shown("通信ポート１がオープンできません"));
    // Two message boxes, the second with the address and the reason.
    EXPECT_EQ(bells_rung(t), 2);
    // The failure text is held in the program's own encoding, hence sj here; the terminal and
    // stderr output are searched with the UTF-8 literal.
    EXPECT_EQ(connect_failure_text(t.p.line.address, t.p.line.connect_result, t.line.connect_given_up), sj(reason));
    // Stopping an offline line must close nothing more, so the caller's later check of closes
    // counts only what start_line did.
    const int closes = m.closes;
    stop_line(t.line, t.p);
    EXPECT_EQ(m.closes, closes);
    // The reason stays readable in the terminal after the exit.
    report_open_failure_on_stderr(t.line, t.p);
    EXPECT_NE(m.stderr_output.find(reason), std::string::npos) << m.stderr_output;
  }
};

TEST(Connect, TheStatusBoxShowsWhileConnectingAndTheLineIsThenInUse) {
  ConnectRun r;
  LineRig& t = r.t;
  FakeMachine& m = r.m;
  r.start("telnet:127.0.0.1:2323");
  m.connect_done_at_ms = 3000;
  const std::string before = t.row(22);
  start_line(t.line, t.screen);
  EXPECT_FALSE(t.line.offline);
  EXPECT_TRUE(t.p.line.open);
  EXPECT_GE(m.now, 3000);
  EXPECT_LT(m.now, 3000 + 1000);  // taken up as soon as the wait sees it
  EXPECT_TRUE(r.shown("127.0.0.1:2323に接続中（ESCで中止）"));
  EXPECT_EQ(t.row(22), before);
  // A network address goes through the machine's connect, so no device open is recorded.
  EXPECT_TRUE(m.opens.empty());
  EXPECT_EQ(m.closes, 0);
  send_line(t.p, "hi");
  EXPECT_NE(m.line_output.find("hi\r"), std::string::npos);
  stop_line(t.line, t.p);
  EXPECT_EQ(m.closes, 1);
}

// Status boxes nest: the connection's box opens over "busy" and must restore it, leaving one level
// for the last close to bring to 0.
TEST(Connect, TheStartUpsStatusBoxComesBackAfterTheConnectionsOwn) {
  ConnectRun r;
  LineRig& t = r.t;
  FakeMachine& m = r.m;
  r.start("tcp:127.0.0.1:2323");
  m.connect_done_at_ms = 500;
  open_status_box(t.screen, "busy");
  const std::string with_busy = t.row(22);
  start_line(t.line, t.screen);
  EXPECT_TRUE(r.shown("127.0.0.1:2323に接続中"));
  EXPECT_EQ(t.row(22), with_busy);
  close_status_box(t.screen);
  EXPECT_EQ(t.state.popups.status_depth, 0);
}

TEST(Connect, EveryFailureGoesOfflineAndSaysWhy) {
  struct Case {
    const char* port;
    LineConnect outcome;
    int64_t done_at_ms;      // -1: the connection never comes
    int64_t escape_at_ms;    // -1: no key
    const char* reason;
    int connects, closes;
  };
  // An attempt that fails by itself needs no close, one given up by Escape or timeout needs one,
  // and a malformed address never reaches connect, giving 0 and 0.
  const Case cases[] = {
      {"tcp:127.0.0.1:1", LineConnect::refused, 200, -1, "127.0.0.1:1：接続を拒否されました", 1, 0},
      {"telnet:nowhere.invalid:23", LineConnect::no_such_host, 1500, -1, "nowhere.invalid:23：ホスト名が見つかりません", 1, 0},
      {"tcp:10.0.0.1:23", LineConnect::unreachable, 100, -1, "10.0.0.1:23：ホストに届きません", 1, 0},
      {"tcp:127.0.0.1:9", LineConnect::connected, -1, 2000, "127.0.0.1:9：接続を中止しました", 1, 1},
      {"tcp:127.0.0.1:9", LineConnect::connected, -1, -1, "127.0.0.1:9：時間内に接続できません", 1, 1},
      {"tcp:no-port", LineConnect::connected, 0, -1, "tcp:no-port：アドレスの書式が誤りです（tcp:ホスト:ポート）", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // A fresh rig for each case starts the clock, bells and counters anew.
    ConnectRun f;
    f.start(c.port);
    f.m.connect_outcome = c.outcome;
    f.m.connect_done_at_ms = c.done_at_ms;
    if (c.escape_at_ms >= 0) f.m.type("\x1B", c.escape_at_ms);
    f.start_line_offline_because(c.reason);
    EXPECT_EQ(static_cast<int>(f.m.connects.size()), c.connects);
    EXPECT_EQ(f.m.closes, c.closes);  // a connection given up is closed
    if (c.escape_at_ms >= 0) {
      EXPECT_LT(f.m.now, CONNECT_LIMIT_MS);
    }
    if (c.done_at_ms < 0 && c.escape_at_ms < 0) {
      EXPECT_GE(f.m.now, CONNECT_LIMIT_MS);
    }
  }
}

}  // namespace
}  // namespace chat3
