#include "disk/whole_file.h"

#include <string>

#include "platform/platform.h"

namespace chat3 {
namespace {

// Names tried beside the file before the replacing gives up: a name already taken (a file left
// by a run that was killed, or a link planted there) is passed over, never opened.
constexpr int TEMPORARY_NAMES = 100;

std::string temporary_name(std::string_view path, int attempt) {
  std::string name(path);
  name += ".NEW";
  if (attempt > 0) name += std::to_string(attempt);
  return name;
}

// A temporary file of its own beside `path`, made anew; -1 with the reason pending.
int create_temporary(Platform& p, std::string_view path, std::string& temporary) {
  for (int attempt = 0; attempt < TEMPORARY_NAMES; ++attempt) {
    temporary = temporary_name(path, attempt);
    if (name_taken(p, temporary)) continue;
    const int h = create_new_file(p, temporary);
    if (h >= 0 || !name_taken(p, temporary)) return h;
    clear_error(p);  // taken between the look and the making: the next name
  }
  return create_new_file(p, temporary);  // every name taken: fails and says why
}

}  // namespace

bool replace_file_whole(Platform& p, std::string_view path, std::string_view bytes) {
  std::string temporary;
  const int h = create_temporary(p, path, temporary);
  if (h < 0) return false;
  // The old file's readers keep their rights, and no one else gets any on a new one.
  bool written = copy_permissions(p, path, h) && write_text(p, h, bytes) && !error_pending(p) && sync_file(p, h) &&
                 !error_pending(p);
  close_file(p, h);  // a full disk may show only here
  if (written && !error_pending(p) && rename_file(p, temporary, path)) return true;
  // The reason outlives the clean-up, whose own errors do not matter.
  const std::string reason(pending_error(p));
  const int system_error = p.files.system_error;
  clear_error(p);
  delete_file(p, temporary);
  clear_error(p);
  set_error(p, reason);
  p.files.system_error = system_error;
  return false;
}

}  // namespace chat3
