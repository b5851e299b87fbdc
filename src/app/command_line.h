// The command line: the usage text, parsing the options, writing their values into the settings.
#pragma once
#include <string>
#include <string_view>

namespace chat3 {

struct RunState;
struct HostDirs;

constexpr int COMMAND_TAIL_MAX = 80;

// The 13 usage lines, each after CR LF, then one more CR LF (Shift-JIS).
std::string usage_text();
// The tail, leading blanks removed, ends with "?".
bool usage_asked(std::string_view command_tail);
// Writes the usage text when asked; true then (the program ends with exit code 0).
bool show_usage_if_asked(RunState& rs);
// The words a Linux user tries first; any other word starting with "--" is a bad option.
enum class InfoRequest { none, help, version };
// "--help" or "-h", or "--version", as a word of the tail before the pattern option.
InfoRequest info_asked(std::string_view command_tail);
// The usage lines, then the environment variables, the files and where they are (Shift-JIS,
// LF line ends).
std::string help_text(const HostDirs& dirs);
std::string version_text();
// Writes the help or the version when asked; true then (the program ends with exit code 0).
bool show_info_if_asked(RunState& rs);
// Returns only when every option was accepted; otherwise fatal_error.
void parse_command_line(RunState& rs);
// After apply_defaults: the given values into the Environment.
void apply_command_line(RunState& rs);
// One blank and the "/H" pattern onto delimiter_list, each only if it still fits.
void append_extra_pattern(RunState& rs);

}  // namespace chat3
