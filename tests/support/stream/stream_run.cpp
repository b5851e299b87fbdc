#include "support/stream/stream_run.h"

#include <deque>
#include <functional>

#include "app/program.h"
#include "screen/backscroll.h"
#include "app/run_state.h"
#include "settings/environment.h"
#include "support/test_system.h"

namespace chat3::test {
namespace {

// The settings a fresh CHAT.ENV gives, with the log in C:\ and new speakers in windows.
Environment usual_settings(const StreamOptions& o) {
  Environment e;
  e.show_commands = 1;
  e.bell_mode = 2;
  e.add_honorific = 1;
  e.log_mode = 2;
  e.auto_assign = 1;
  e.echo_mode = 1;
  e.time_mode = o.time_mode;
  e.backlog_lines = 200;
  e.highlight_mentions = 1;
  e.use_mouse = o.mouse ? 1 : 0;
  e.line_speed = 9600;
  e.delimiter_list.assign(sj("(,) [::] ～<>"));
  e.delimiter_index = 2;
  e.log_dir.assign("C:\\");
  return e;
}

// The test machine that lets the run be looked at the moment a signal is taken, before the
// program acts on it.
struct WatchedMachine : FakeMachine {
  std::function<void()> on_signal;
  std::deque<std::pair<int64_t, TerminalSize>> sizes;  // the size the terminal takes from then on
  unsigned take_signals() override {
    for (; !sizes.empty() && sizes.front().first <= now; sizes.pop_front()) size = sizes.front().second;
    const unsigned got = FakeMachine::take_signals();
    if (got != 0 && on_signal) on_signal();
    return got;
  }
};

}  // namespace

StreamResult run_stream(const std::vector<std::string>& reads, const StreamOptions& options) {
  WatchedMachine m;  // outlives the test system, which stops the platform on it
  TestSystem t(false);
  m.cwd = t.machine.cwd;
  m.exe_path = t.machine.exe_path;
  m.env = t.machine.env;
  t.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
  write_settings(t, usual_settings(options));
  if (!options.messages_file.empty()) t.write_host_file("CHAT.MES", options.messages_file);
  m.env["CHAT_PORT1"] = "/dev/fake";
  m.caps.sjis_codeset = options.sjis_output;
  m.caps.synchronized_output = options.synchronized_output;
  m.caps.ambiguous_wide = options.ambiguous_wide;
  m.caps.mouse = options.mouse;
  m.size = options.size;
  for (const auto& r : options.resizes) {
    m.sizes.push_back({r.at_ms, r.size});
    m.signals.push_back({r.at_ms, SIGNAL_RESIZE});
  }
  // The start-up is over well within a second; the reads come after it.
  int64_t at = 1000;
  if (!options.keys_before.empty()) m.keys.push_back({at - 100, options.keys_before});
  for (const std::string& r : reads) {
    m.line_input.push_back({at, r});
    at += options.read_gap_ms;
  }
  if (!options.keys.empty()) m.keys.push_back({at, options.keys});
  m.signals.push_back({at + 2000, SIGNAL_HANGUP});

  StreamResult out;
  // The screen and the backscroll as the hang-up finds them; the exit releases the ring.
  m.on_signal = [&] {
    out.grid = t.p.console.grid;
    out.rows = t.p.console.rows;
    out.backscroll.clear();
    BackscrollText line;
    if (has_stored_lines(screen_of(t.rs)))
      while (next_stored_line(screen_of(t.rs), line)) out.backscroll.push_back(line.str());
  };
  out.exit_code = run_program(t.rs, m);
  out.terminal = m.terminal_output;
  out.line = m.line_output;
  out.log = t.read_host_file("CB.A09");  // the test machine's day: 9 October
  out.messages = t.read_host_file("CHAT.MES");
  return out;
}

}  // namespace chat3::test
