#include "windows/windows.h"

#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr std::string_view COUNT_ERROR = "\x83" "E\x83" "C\x83\x93\x83h\x90\x94\x83G\x83\x89\x81[";  // ウインド数エラー

}  // namespace

void set_window_count(RunState& rs, int n) {
  int height = 0;
  switch (n) {
    case 1: height = 22; break;
    case 2: height = 11; break;
    case 3: height = 7; break;
    case 5: height = 4; break;
    case 7: height = 3; break;
    default: throw FatalError{std::string(COUNT_ERROR)};
  }
  rs.windows.window_count = static_cast<uint16_t>(n);
  rs.windows.window_height = static_cast<uint16_t>(height);
}

int window_count(const RunState& rs) { return rs.windows.window_count; }

bool is_single_area(const RunState& rs) { return rs.windows.window_count == 1; }

void clear_member_entries(RunState& rs) {
  for (int e = 0; e < MEMBER_REGISTRATIONS; ++e) rs.windows.entries[e].handle.clear();
}

int route_speaker(RunState& rs, std::string_view speaker, bool may_register) {
  if (speaker.empty()) return 0;
  auto& entries = rs.windows.entries;
  for (int e = 0; e < MEMBER_REGISTRATIONS; ++e)
    if (entries[e].handle.view() == speaker) return e + 1;
  if (!may_register) return 0;
  for (int e = 0; e < MEMBER_REGISTRATIONS; ++e) {
    if (!entries[e].handle.empty()) continue;
    entries[e].handle.assign(speaker);
    // The member windows themselves (titles, rows, histories) come with the window layouts;
    // in the single display area there is nothing to draw.
    return e + 1;
  }
  return 0;
}

// The single display area is the only layout so far: it is drawn by the received-line
// handling itself, so nothing is drawn here. The window histories come with the layouts.
void show_in_windows(RunState&, int) {}

}  // namespace chat3
