// The settings block and CHAT.ENV: the file image, the defaults, loading and saving.
#pragma once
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

}  // namespace chat3
