// Replacing a file only by a whole new one.
#pragma once
#include <string_view>

namespace chat3 {

struct Platform;

// Writes `bytes` beside `path` (as path + ".NEW") and renames that over `path` once every
// byte is on the disk; otherwise the new file is removed again and the old one stays as it
// was. A failure leaves its reason in the pending error; false then.
bool replace_file_whole(Platform& p, std::string_view path, std::string_view bytes);

}  // namespace chat3
