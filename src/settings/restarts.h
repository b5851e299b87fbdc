// What a changed setting restarts while the notice "設定中" is up.
#pragma once
#include <cstdint>

namespace chat3 {

struct RunState;

// The line given back and taken again with the settings as they are now, the mouse ended
// around it and its pointer put back where it was. A line the parent holds is not touched.
void restart_line(RunState& rs);
// The mouse ended and started again with `use_mouse`; it starts only when that is 1.
void restart_mouse(RunState& rs, uint16_t use_mouse);

}  // namespace chat3
