// TEMPORARY stand-ins for operations of other subsystems that have not landed yet.
#pragma once
#include <string_view>

#include "app/run_state.h"

namespace chat3 {
namespace {

// screen/popups.h message_box: bell, and the text stays for a second.
inline void line_message_box_standin(RunState& rs, std::string_view) { bell(rs.platform); }

}  // namespace
}  // namespace chat3
