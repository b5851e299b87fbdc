// CHAT3.KEY of any bytes: loading either ends with the fatal message or leaves a key table
// whose labels draw.
#include <string>

#include "base/errors.h"
#include "fuzz_check.h"
#include "keys/key_file.h"
#include "screen/labels.h"
#include "app/run_state.h"
#include "support/test_system.h"

using namespace chat3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestSystem t;
  t.rs.paths.program_dir.assign("C:\\");
  reset_labels(screen_of(t.rs));
  t.write_host_file("CHAT3.KEY", std::string(reinterpret_cast<const char*>(data), size));
  try {
    load_key_definitions(t.rs.keys, screen_of(t.rs), t.rs.paths.program_dir.view());
  } catch (const FatalError& e) {
    fuzz::hold(!e.text.empty(), "a fatal end says why");
    return 0;
  }
  draw_label_row(screen_of(t.rs));
  install_key_strings(screen_of(t.rs));
  remove_key_strings(screen_of(t.rs));
  return 0;
}
