// The selection file and CHAT.MES of any bytes. Every entry kept is one a chooser can show,
// a chosen selection line types at most a line's worth of keys, and the registered messages
// written out at the end hold no control but CR LF and come back the same in the next run.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "base/text_scan.h"
#include "files/messages.h"
#include "fuzz_check.h"
#include "incoming/receiving_fixture.h"

using namespace chat3;

namespace {

template <int SLOTS>
void hold_entries(const EntryList<SLOTS>& list) {
  fuzz::hold(list.count >= 0 && list.count <= SLOTS, "the list holds no more than its slots");
  fuzz::hold(list.count == 0 || (list.last_choice >= 1 && list.last_choice <= list.count),
             "the chooser's cursor stands on an entry");
  for (int i = 0; i < list.count; ++i) {
    const std::string_view e = list.entries[i].view();
    fuzz::hold(!e.empty() && trim_trailing_blanks(e) == e, "an entry is not blank and ends in no blank");
    fuzz::hold(e.find_first_of("\r\n") == std::string_view::npos, "an entry is one line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string selection = in.ConsumeRandomLengthString(8192);
  const std::string messages = in.ConsumeRemainingBytesAsString();

  ReceivingFixture f;
  RunState& rs = f.rs;
  rs.paths.environment_dir.assign("C:\\");
  rs.env.selection_file.assign("C:\\CHAT.SEL");
  f.t.write_host_file("CHAT.SEL", selection);
  f.t.write_host_file("CHAT.MES", messages);
  load_selection_file(rs.files, rs.disk, screen_of(rs));
  load_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  hold_entries(rs.files.selection);
  hold_entries(rs.files.messages);
  for (int i = 0; i < rs.files.selection.count; ++i)
    fuzz::hold(selection_keys(rs.files.selection.entries[i].view()).size() <= 80, "a line's worth of keys");

  save_messages(rs.files, rs.platform, rs.paths.environment_dir.view());
  // With no message held the file is left as it was; otherwise it is the program's own.
  const std::string saved = f.t.read_host_file("CHAT.MES");
  for (const char c : rs.files.messages.count > 0 ? saved : std::string())
    fuzz::hold(static_cast<uint8_t>(c) >= 0x20 || c == '\r' || c == '\n', "no control but CR LF reaches CHAT.MES");
  ReceivingFixture next;
  next.rs.paths.environment_dir.assign("C:\\");
  next.t.write_host_file("CHAT.MES", saved);
  load_messages(next.rs.files, next.rs.platform, next.rs.paths.environment_dir.view());
  const auto& before = rs.files.messages;
  const auto& after = next.rs.files.messages;
  fuzz::hold(after.count == before.count, "every registered message outlives the run");
  for (int i = 0; i < before.count; ++i)
    fuzz::hold(after.entries[i].view() == before.entries[i].view(), "registered messages come back unchanged");
  return 0;
}
