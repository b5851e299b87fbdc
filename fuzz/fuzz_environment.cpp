// CHAT.ENV of any 0 to 1024 bytes, through the start-up to the first frame and out again by
// SIGTERM. The run ends normally and leaves a whole settings block, followed by whatever a
// longer file held beyond it, and a second run on that file saves it unchanged: whatever was
// damaged was put right the first time.
#include <algorithm>
#include <string>

#include "app/program.h"
#include "fuzz_check.h"
#include "app/run_state.h"
#include "support/test_system.h"

using namespace chat3;

namespace {

constexpr size_t MAX_FILE = 1024;
constexpr size_t FILE_BYTES = 512;

// One run offline from the settings file given; the settings file it leaves.
std::string run_with(const std::string& env_file) {
  static const std::string keys = shipped_data_file("CHAT3.KEY");
  fuzz::hold(!keys.empty(), "the shipped key file is found");
  TestSystem t(false);
  t.write_host_file("CHAT3.KEY", keys);
  t.write_host_file("CHAT.ENV", env_file);
  t.machine.signal(SIGNAL_TERMINATE, 2000);
  t.rs.command_tail.assign("/F");
  fuzz::hold(run_program(t.rs, t.machine) == 0, "the run ends normally");
  fuzz::hold(!t.machine.terminal_output.empty(), "a frame was drawn");
  return t.read_host_file("CHAT.ENV");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MAX_FILE) return -1;
  const std::string given(reinterpret_cast<const char*>(data), size);
  const std::string saved = run_with(given);
  fuzz::hold(saved.size() == std::max(FILE_BYTES, size), "a whole settings block is saved, and no byte more");
  // A shorter file is no block at all: the defaults replace it whole.
  fuzz::hold(size <= FILE_BYTES || saved.compare(FILE_BYTES, std::string::npos, given, FILE_BYTES) == 0,
             "the bytes after the block are kept");
  fuzz::hold(run_with(saved) == saved, "saved settings load and save unchanged");
  return 0;
}
