// A member's handle as the service shows it: the field the member list, the highlights and the
// received lines share.
#pragma once
#include "base/text.h"

namespace chat3 {

constexpr int SPEAKER_BYTES = 20;
using SpeakerField = Text<SPEAKER_BYTES>;  // exactly 20 bytes, blank-padded; empty: no speaker

}  // namespace chat3
