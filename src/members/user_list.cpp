#include "members/user_list.h"

namespace chat3 {

// No user list is collected yet (the "/U" commands are not built), so no line is taken.
void capture_user_list(RunState&, std::string_view) {}

}  // namespace chat3
