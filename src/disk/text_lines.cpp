#include "disk/text_lines.h"

namespace chat3 {
namespace {

// A refused line still moves the position; a read that does not move it found no line.
LineStep step(Platform& p, int h, LineText& line, bool (*read)(Platform&, int, LineText&)) {
  const int64_t before = file_position(p, h);
  if (read(p, h, line)) return LineStep::line;
  if (file_position(p, h) == before) return LineStep::none;
  clear_error(p);
  line.clear();
  return LineStep::refused;
}

}  // namespace

LineStep next_text_line(Platform& p, int h, LineText& line) { return step(p, h, line, read_line); }

LineStep previous_text_line(Platform& p, int h, LineText& line) { return step(p, h, line, read_previous_line); }

}  // namespace chat3
