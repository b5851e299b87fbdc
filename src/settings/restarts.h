// What a changed setting restarts while the notice "設定中" is up.
#pragma once
#include <cstdint>

#include "line/line_state.h"
#include "screen/screen.h"
#include "state/environment.h"

namespace chat3 {

// The line given back and taken again with the settings as they are now, the mouse ended
// around it and its pointer put back where it was. A line the parent holds is not touched.
void restart_line(LineState& line, Screen& screen);
// The mouse ended and started again with `use_mouse`, stored in the settings; it starts only
// when that is 1.
void restart_mouse(Environment& env, Screen& screen, uint16_t use_mouse);

}  // namespace chat3
