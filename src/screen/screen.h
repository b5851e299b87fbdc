// The handle a drawing or waiting function of the screen level works through.
#pragma once
#include "platform/platform.h"
#include "screen/screen_state.h"
#include "state/environment.h"

namespace chat3 {

// The settings are read here, never written: a function that changes one takes them itself.
struct Screen {
  Platform& platform;
  ScreenState& state;
  const Environment& env;
};

}  // namespace chat3
