// The command line of any bytes: the usage and help questions, then the options either
// rejected with a message or written into the settings.
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "base/errors.h"
#include "disk/disk_errors.h"
#include "fuzz_check.h"
#include "settings/environment.h"
#include "app/run_state.h"
#include "support/test_system.h"

using namespace chat3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestSystem t(false);
  RunState& rs = t.rs;
  // Two drives and a home, so that /E has real directories to find; every host path outside
  // them is refused, so nothing is written outside the temporary directory.
  std::filesystem::create_directories(t.root + "/d/chat");
  std::filesystem::create_directories(t.root + "/home/chat");
  t.machine.env["CHAT_DRIVES"] = "C=" + t.root + ",D=" + t.root + "/d";
  t.machine.env["HOME"] = t.root + "/home";
  t.start();
  install_disk_error_handler(rs.disk, rs.platform);
  rs.paths.program_dir.assign("C:\\");
  if (!rs.command_tail.assign(std::string_view(reinterpret_cast<const char*>(data), size))) return -1;

  if (show_usage_if_asked(rs) || show_info_if_asked(rs)) {
    fuzz::hold(!t.machine.stdout_output.empty(), "an answered question prints its answer");
    return 0;
  }
  try {
    parse_command_line(rs);
  } catch (const FatalError& e) {
    fuzz::hold(!e.text.empty(), "a rejected command line says why");
    return 0;
  }
  apply_defaults(rs.settings, rs.env, screen_of(rs), rs.paths.program_dir.view());
  apply_command_line(rs);
  append_extra_pattern(rs);
  fuzz::hold(!rs.paths.environment_dir.empty(), "an accepted command line leaves a settings directory");
  return 0;
}
