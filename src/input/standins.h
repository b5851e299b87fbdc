// TEMPORARY stand-in for an operation of another subsystem that has not landed yet.
#pragma once
#include "app/run_state.h"

namespace chat3 {
namespace {

// windows: the two-button switch between the single display area and the member windows
inline void toggle_single_area_standin(RunState&) {}

}  // namespace
}  // namespace chat3
