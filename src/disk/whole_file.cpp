#include "disk/whole_file.h"

#include <string>

#include "platform/platform.h"

namespace chat3 {

bool replace_file_whole(Platform& p, std::string_view path, std::string_view bytes) {
  const std::string temporary = std::string(path) + ".NEW";
  const int h = open_file(p, temporary, OpenMode::write);
  if (h < 0) return false;
  const bool written = write_text(p, h, bytes) && !error_pending(p);
  close_file(p, h);  // a full disk may show only here
  if (written && !error_pending(p) && rename_file(p, temporary, path)) return true;
  // The reason outlives the clean-up, whose own errors do not matter.
  const std::string reason(pending_error(p));
  clear_error(p);
  delete_file(p, temporary);
  clear_error(p);
  set_error(p, reason);
  return false;
}

}  // namespace chat3
