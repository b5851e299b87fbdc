// One piece on the test machine, no run around it: the fake machine, a platform on it and
// drive C: on a fresh temporary directory, removed again at the end.
//   MachineRig m;  m.machine.type("a");  pump(m.p);  EXPECT_EQ(m.row(1), "...");
// A test of one piece builds that piece's record beside it and hands it m.p.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "support/fake_machine.h"

namespace chat3 {

struct MachineRig {
  FakeMachine machine;
  Platform& p;
  std::string root;  // host directory behind C:\ (no trailing '/')

  // start_now: platform_start at once; otherwise the test adjusts `machine` and calls start().
  explicit MachineRig(bool start_now = true);
  ~MachineRig();
  MachineRig(const MachineRig&) = delete;
  MachineRig& operator=(const MachineRig&) = delete;

  void start();
  std::string row(int r) const;  // the row as UTF-8 text
  uint8_t attr(int r, int c) const;
  std::string host(const std::string& relative) const { return root + "/" + relative; }
  void write_host_file(const std::string& relative, const std::string& bytes) const;
  std::string read_host_file(const std::string& relative) const;
  bool host_file_exists(const std::string& relative) const;

 protected:
  // The machine under a platform kept elsewhere (the whole run's); never started here.
  explicit MachineRig(Platform& platform);

 private:
  explicit MachineRig(std::unique_ptr<Platform> own);
  std::unique_ptr<Platform> own_;
};

// A data file shipped with the program (data/CHAT3.KEY, ...), as its bytes; empty when missing.
std::string shipped_data_file(const std::string& name);

// Shift-JIS from UTF-8, for writing expectations in readable text.
std::string sj(std::string_view utf8);

}  // namespace chat3
