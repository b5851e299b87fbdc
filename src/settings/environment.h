// The settings block and CHAT.ENV: the file image, the defaults, loading and saving.
#pragma once
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "screen/screen.h"
#include "settings/settings_state.h"
#include "state/environment.h"

namespace chat3 {

// The file image and back.
EnvironmentImage environment_image(const Environment& env);
Environment environment_from_image(const EnvironmentImage& image);

// CHAT.ENV in `environment_dir` (a DOS path ending in its separator), guarded by the flags
// reset_environment and environment_loaded.
void load_environment(SettingsState& s, Environment& env, Platform& p, std::string_view environment_dir);
// After a reset: the defaults, the port of "/I n", the selection file and the log in
// `program_dir`, and the message that says so.
void apply_defaults(SettingsState& s, Environment& env, Screen& screen, std::string_view program_dir);
// The settings the screen reads are the ones saved.
void save_environment(SettingsState& s, Screen& screen, std::string_view environment_dir);
// The settings' file or directory, the host path and the system's words for what went wrong,
// in one line with its control bytes made visible (as "^[").
std::string settings_failure_line(std::string_view what, std::string_view host_path, std::string_view reason);
// A host path as a message shows it: Shift-JIS, its control bytes made visible (as "^[").
std::string shown_host_path(std::string_view host_path);
// settings_failure on standard error, once the screen is given back.
void report_settings_failure_on_stderr(const SettingsState& s, Platform& p);

}  // namespace chat3
