// Stepping over the lines of a text file, a line too long for the line reader included.
#pragma once
#include <cstdint>

#include "platform/files.h"

namespace chat3 {

enum class LineStep : uint8_t {
  line,     // `line` holds it
  refused,  // too long to hand out; the position is past it all the same and no error is left
  none,     // at the end (or the start, going back) of the file
};

// The line after the file position.
LineStep next_text_line(Platform& p, int h, LineText& line);
// The line before the file position; the position moves before it.
LineStep previous_text_line(Platform& p, int h, LineText& line);

}  // namespace chat3
