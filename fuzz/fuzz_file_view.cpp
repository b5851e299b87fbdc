// The file view on a file of any bytes, moved through by the view's own functions in an
// order the input chooses, searched for a text the input gives, and closed.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "commands/file_view.h"
#include "fuzz_check.h"
#include "incoming/receiving_fixture.h"
#include "screen/views.h"

using namespace chat3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string moves = in.ConsumeRandomLengthString(32);
  const std::string search = in.ConsumeRandomLengthString(40);
  const std::string file = in.ConsumeRemainingBytesAsString();

  ReceivingFixture f;
  RunState& rs = f.rs;
  rs.paths.program_dir.assign("C:\\");
  f.t.write_host_file("CHAT3.HLP", file);
  help_function(rs.commands, screen_of(rs), rs.paths.program_dir.view());
  if (rs.screen.view_mode != ViewMode::file_view) return 0;
  for (const char m : moves) {
    if (rs.screen.view_mode != ViewMode::file_view) break;
    switch (static_cast<uint8_t>(m) % 8) {
      case 0: view_start_function(screen_of(rs)); break;
      case 1: view_end_function(screen_of(rs)); break;
      case 2: view_back_function(screen_of(rs)); break;
      case 3: view_forward_function(screen_of(rs)); break;
      case 4: view_page_back(screen_of(rs)); break;
      case 5: view_page_forward(screen_of(rs)); break;
      case 6:
        rs.screen.editor.live.before_cursor.assign(search);
        view_search_function(screen_of(rs));
        break;
      case 7: view_copy_function(screen_of(rs)); break;
    }
  }
  close_file_view(rs.commands, screen_of(rs));
  fuzz::hold(rs.screen.view_mode != ViewMode::file_view, "the view closes");
  return 0;
}
