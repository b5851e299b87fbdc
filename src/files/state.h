// Choosers, the mouse, the log file, the selection and message files.
#pragma once
#include "platform/platform.h"

namespace chat3 {

// The chooser pop-up currently open, if any.
struct ChooserState {
};

// The mouse pointer as the program sees it.
struct PointerState {
};

struct FilesState {
  ChooserState chooser;
  PointerState pointer;
  // log added by receiving
};

}  // namespace chat3
