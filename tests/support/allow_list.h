// A strict reader of what the program writes to the terminal: it takes only the forms the
// program itself sends (cursor moves, colours, erases, the scroll region and scrolls, the
// cursor, screen, wrap, mouse, keyboard, focus-report and synchronized-output modes), text
// well formed in the screen's encoding, CR, LF, BEL and CAN, the title (OSC 2, kept and put
// back with CSI 22;0 t / 23;0 t) and a notification (OSC 777 notify, OSC 99, OSC 9), bare or
// wrapped for tmux or GNU screen, its texts clean UTF-8. Anything else, a query above all, is a
// byte from somewhere else that reached the terminal.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace chat3::test {

struct AllowList {
  bool sjis_output = false;  // text is Shift-JIS, not UTF-8
  // Parser state: the start of a sequence or character whose rest has not come yet, and the
  // offset of its first byte in the whole stream.
  std::string pending;
  uint64_t pending_offset = 0;
};

// The next bytes of the stream; "" when every complete form in them is allowed, else why the
// first one is not (its offset in the stream and its bytes). A form split between two feeds
// is read whole.
std::string allow_list_feed(AllowList& list, std::string_view bytes);
// "" when no half sequence or half character is left.
std::string allow_list_finish(AllowList& list);

}  // namespace chat3::test
