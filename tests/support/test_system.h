// A whole program on the test machine: drive C: is a fresh temporary directory.
//   TestSystem t;  t.machine.press(PF1);  ...;  EXPECT_EQ(t.row(24).substr(0, 6), "...");
#pragma once
#include <memory>
#include <string>

#include "platform/platform.h"
#include "support/fake_machine.h"

namespace chat3 {

// Only declared: the platform's tests need no subsystem record, and a test above the platform
// includes state/run_state.h itself.
struct RunState;

struct TestSystem {
  FakeMachine machine;
  std::unique_ptr<RunState> state;
  RunState& rs;
  Platform& p;
  std::string root;  // host directory behind C:\ (no trailing '/')

  // start: platform_start at once; otherwise the test adjusts `machine` and calls start().
  explicit TestSystem(bool start_now = true);
  ~TestSystem();
  TestSystem(const TestSystem&) = delete;
  TestSystem& operator=(const TestSystem&) = delete;

  void start();
  std::string row(int r) const;  // the row as UTF-8 text
  uint8_t attr(int r, int c) const;
  std::string host(const std::string& relative) const { return root + "/" + relative; }
  void write_host_file(const std::string& relative, const std::string& bytes) const;
  std::string read_host_file(const std::string& relative) const;
  bool host_file_exists(const std::string& relative) const;
};

// The hooks a test system's waits serve through: those the program installs at start-up, or
// none in the platform's own tests (support/hooks/, one linked into each test binary).
void install_test_hooks(RunState& rs);

// A data file shipped with the program (data/CHAT3.KEY, ...), as its bytes; empty when missing.
std::string shipped_data_file(const std::string& name);

// Shift-JIS from UTF-8, for writing expectations in readable text.
std::string sj(std::string_view utf8);

}  // namespace chat3
