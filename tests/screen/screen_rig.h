// The screen level alone on the test machine: the fake machine, its platform, the settings and
// the screen record, with no run behind them (the waits serve no hooks).
//   ScreenRig t;  message_box(t.screen, "...");  EXPECT_EQ(t.row(22), "...");
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "screen/screen.h"
#include "state/environment.h"
#include "support/fake_machine.h"

namespace chat3 {

struct ScreenRig {
  FakeMachine machine;
  Platform p;
  Environment env;
  ScreenState state;
  Screen screen{p, state, env};
  std::string root;  // host directory behind C:\ (no trailing '/')

  explicit ScreenRig(bool start_now = true) {
    char tmpl[] = "/tmp/chat3-screen-XXXXXX";
    root = mkdtemp(tmpl);
    machine.cwd = root;
    machine.exe_path = root + "/chat3";
    machine.env["CHAT_DRIVES"] = "C=" + root;
    if (start_now) start();
  }
  ~ScreenRig() {
    p.exiting = true;
    platform_stop(p);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  ScreenRig(const ScreenRig&) = delete;
  ScreenRig& operator=(const ScreenRig&) = delete;

  void start() { platform_start(p, machine); }
  std::string row(int r) const { return row_utf8(p, r); }
  uint8_t attr(int r, int c) const { return cell_at(p, r, c).attr; }
};

}  // namespace chat3
