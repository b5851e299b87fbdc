// Until the settings menu takes the incoming record itself: the pattern chooser as it was
// called with the whole run state. Delete this header once no caller includes it.
#pragma once

#include "incoming/assembly.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {

inline void choose_pattern(RunState& rs, int row, int col) {
  Screen s = screen_of(rs);
  choose_pattern(rs.incoming, s, rs.env, row, col);
}

}  // namespace chat3
