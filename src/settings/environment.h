// The settings block and CHAT.ENV: the file image, the defaults, loading and saving.
#pragma once
#include <string>
#include <string_view>

#include "state/environment.h"

namespace chat3 {

struct RunState;

// The file image and back.
EnvironmentImage environment_image(const Environment& env);
Environment environment_from_image(const EnvironmentImage& image);

// CHAT.ENV in the environment directory. The flags reset_environment and environment_loaded
// live in RunState.
void load_environment(RunState& rs);
void apply_defaults(RunState& rs);
void save_environment(RunState& rs);
// The settings' file or directory, the host path and the system's words for what went wrong,
// in one line with its control bytes made visible (as "^[").
std::string settings_failure_line(std::string_view what, std::string_view host_path, std::string_view reason);
// A host path as a message shows it: Shift-JIS, its control bytes made visible (as "^[").
std::string shown_host_path(std::string_view host_path);
// settings_failure on standard error, once the screen is given back.
void report_settings_failure_on_stderr(RunState& rs);

}  // namespace chat3
