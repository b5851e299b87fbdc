// A run for the path prompts and the file chooser: drive C: the test's directory, D: a
// second directory, A: a diskette drive with no diskette in it. Keys are scripted two
// seconds apart, so that each arrives after the dialog before it has settled.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "disk/disk_errors.h"
#include "files/prompts.h"
#include "app/run_state.h"
#include "support/helpers.h"
#include "support/test_system.h"

namespace chat3 {

struct PromptFixture {
  TestSystem t{false};
  RunState& rs = t.rs;
  Platform& p = t.p;
  Screen screen{p, rs.screen, rs.env};
  int64_t next_key_ms = 0;

  PromptFixture() {
    std::filesystem::create_directories(t.root + "/d");
    t.machine.env["CHAT_DRIVES"] = "C=" + t.root + ",D=" + t.root + "/d,A=" + t.root + "/no-diskette";
    t.start();
    install_disk_error_handler(rs.disk, rs.platform);
    rs.disk.restart_ready = true;
    bind_control_key(rs, '[', 13);  // Escape cancels a field, as the shipped keys have it
  }
  void mkdir(const std::string& relative) const { std::filesystem::create_directories(t.host(relative)); }
  void touch(const std::string& relative) const { t.write_host_file(relative, "x\r\n"); }
  // Each step's bytes arrive two seconds after the previous step's.
  void keys(const std::vector<std::string>& steps) {
    for (const std::string& s : steps) {
      next_key_ms += 2000;
      t.machine.type(s, next_key_ms - t.machine.now);
    }
  }
  bool showed(const std::string& utf8) const { return t.machine.terminal_output.find(utf8) != std::string::npos; }
};

}  // namespace chat3
