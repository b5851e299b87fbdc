// The room speaks Shift-JIS; its texts are written as UTF-8 in the source.
#pragma once
#include <string>
#include <string_view>

namespace chatroom {

// UTF-8 to CP932. Characters CP932 lacks become "?".
std::string sj(std::string_view utf8);

}  // namespace chatroom
