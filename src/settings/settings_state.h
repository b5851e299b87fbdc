// The settings folder's own record: the command line's option values and what the run knows
// about the settings block (which is the Environment itself, read by every level).
#pragma once
#include <cstdint>
#include <string>

#include "base/text.h"

namespace chat3 {

// Option values of the command line, numbers held as value + 1 (0: not given).
struct CommandOptions {
  uint16_t colour_choice = 0;  // 1 "/C", 2 "/M"
  uint16_t port_choice = 0;    // n - 1 for "/I n"
  uint16_t letter_keys_option = 0;
  uint16_t fep_option = 0;
  uint16_t time_option = 0;
  uint16_t backlog_option = 0;
  Text<80> extra_pattern;  // "/H"
};

struct SettingsState {
  CommandOptions options;
  bool reset_environment = false;   // start from the defaults ("/I", or CHAT.ENV unreadable)
  bool environment_loaded = false;  // read or reset; guards saving and the exit sequence
  // Why the settings could not be saved, or their directory not taken: standard error says it
  // again once the screen is given back. Empty when nothing went wrong.
  std::string settings_failure;
};

}  // namespace chat3
