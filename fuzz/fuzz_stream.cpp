// The received byte stream through a whole run on the test machine: assembly, the speaker
// split, handling, the windows, the backscroll, the log and the renderer. Every byte written
// to the terminal must be one of the program's own forms, nothing may be answered on the
// line, and no control byte may reach the log or the backscroll.
//
// Input: a flags byte (bit 0 Shift-JIS screen, 1 synchronized output, 2 ambiguous wide,
// 3 mouse, 4 clock and minute marks, 5 five windows, 6 seven windows), a read-size byte (0: one read; else reads of that many
// bytes), then the stream.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/allow_list.h"
#include "support/stream/stream_run.h"

namespace {

constexpr size_t LONGEST_STREAM = 1 << 16;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_stream: %s: %s\n", what, detail.c_str());
  std::abort();
}

// "" when no byte below 0x20 but a CR LF pair stands in the text.
std::string first_control(const std::string& text, bool crlf_allowed) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (crlf_allowed && b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (b < 0x20) return "byte " + std::to_string(b) + " at " + std::to_string(i);
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > LONGEST_STREAM) return -1;
  const uint8_t flags = data[0];
  const size_t read_size = data[1];
  chat3::test::StreamOptions o;
  o.sjis_output = flags & 1;
  o.synchronized_output = flags & 2;
  o.ambiguous_wide = flags & 4;
  o.mouse = flags & 8;
  o.time_mode = (flags & 16) ? 3 : 0;
  if (flags & 32) o.keys_before += "\x17u";  // Ctrl-W U: five windows
  if (flags & 64) o.keys_before += "\x17w";  // Ctrl-W W: seven windows
  const std::string stream(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<std::string> reads;
  if (read_size == 0) reads.push_back(stream);
  else
    for (size_t at = 0; at < stream.size(); at += read_size) reads.push_back(stream.substr(at, read_size));

  const chat3::test::StreamResult r = chat3::test::run_stream(reads, o);

  chat3::test::AllowList list;
  list.sjis_output = o.sjis_output;
  std::string why = chat3::test::allow_list_feed(list, r.terminal);
  if (why.empty()) why = chat3::test::allow_list_finish(list);
  if (!why.empty()) fail("a byte on the terminal is not the program's", why);
  if (!r.line.empty()) fail("the program sent bytes on the line", std::to_string(r.line.size()) + " bytes");
  if (std::string c = first_control(r.log, true); !c.empty()) fail("a control byte in the log", c);
  for (const std::string& line : r.backscroll)
    if (std::string c = first_control(line, false); !c.empty()) fail("a control byte in the backscroll", c);
  if (r.exit_code != 0) fail("the run did not end through its exit", std::to_string(r.exit_code));
  return 0;
}
