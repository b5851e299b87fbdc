// Replacing a file only by a whole new one.
#pragma once
#include <string_view>

namespace chat3 {

struct Platform;

// Writes `bytes` into a file made anew beside `path` (path + ".NEW", or ".NEW1" ... when that
// name is taken), with the mode of the file it replaces (0600 when there is none), and renames
// it over `path` once every byte is on the disk; otherwise the new file is removed again and
// the old one stays as it was. A failure leaves its reason in the pending error; false then.
bool replace_file_whole(Platform& p, std::string_view path, std::string_view bytes);

}  // namespace chat3
