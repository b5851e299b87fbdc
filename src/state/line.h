// The serial line take-over.
#pragma once
#include "platform/platform.h"

namespace chat3 {

// Why the program stopped waiting for a connection to a service before it was made.
enum class ConnectGivenUp : uint8_t { no, by_escape, by_time_limit };

struct LineState {
  bool loss_told = false;  // the user was told that the line went away
  ConnectGivenUp connect_given_up = ConnectGivenUp::no;
};

}  // namespace chat3
