// Everything the program holds for the whole run, in one place: only app names it.
#pragma once
#include "attention/attention.h"
#include "commands/commands_state.h"
#include "disk/disk_state.h"
#include "files/files_state.h"
#include "incoming/incoming_state.h"
#include "input/input_state.h"
#include "keys/key_state.h"
#include "line/line_state.h"
#include "members/members_state.h"
#include "windows/windows_state.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "settings/settings_state.h"

#include "platform/platform.h"
#include "state/environment.h"
#include "state/modes.h"
#include "state/run_paths.h"

namespace chat3 {

struct RunState {
  Platform platform;
  Environment env;

  // The run itself.
  int exit_code = 0;
  char saved_drive = 'C';
  Text<80> saved_directory;
  RunPaths paths;
  Text<256> command_tail;  // the arguments joined by single blanks, Shift-JIS
  bool quit_requested = false;

  // Files open when the current dispatch step began: a disk-error restart closes the others.
  std::array<bool, MAX_OPEN_FILES> open_at_step{};

  ScreenState screen;
  KeyState keys;
  DiskState disk;
  IncomingState incoming;
  FilesState files;
  InputState input;
  LineState line;
  MembersState members;
  WindowsState windows;
  SettingsState settings;
  CommandsState commands;
  AttentionState attention;

  // The screen functions' handle over this run's platform, screen record and settings. It
  // points into the record itself, so the record is never copied.
  Screen screen_handle{platform, screen, env};

  RunState() = default;
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;
};

// The run behind a hook's context: app installs every hook with the run state as its context.
inline RunState& run_of(void* context) { return *static_cast<RunState*>(context); }

// The screen functions' handle of the run.
inline Screen& screen_of(RunState& rs) { return rs.screen_handle; }

}  // namespace chat3
