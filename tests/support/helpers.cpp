#include "support/helpers.h"

#include "app/run_state.h"

namespace chat3 {

void bind_control_key(RunState& rs, char letter, int f) {
  rs.keys.key_table[(letter & 0x1F) + 30] = static_cast<uint8_t>(f);
}

}  // namespace chat3
