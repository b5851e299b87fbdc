// The 512-byte settings block, image of CHAT.ENV.
#pragma once
#include <array>
#include <cstdint>

#include "platform/text.h"

namespace chat3 {

struct Environment {
};

}  // namespace chat3
