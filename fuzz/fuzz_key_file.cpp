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
  t.rs.program_dir.assign("C:\\");
  reset_labels(t.rs);
  t.write_host_file("CHAT3.KEY", std::string(reinterpret_cast<const char*>(data), size));
  try {
    load_key_definitions(t.rs);
  } catch (const FatalError& e) {
    fuzz::hold(!e.text.empty(), "a fatal end says why");
    return 0;
  }
  draw_label_row(t.rs);
  install_key_strings(t.rs);
  remove_key_strings(t.rs);
  return 0;
}
