#include "sjis.h"

#include <cerrno>
#include <iconv.h>

namespace chatroom {

std::string sj(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == (iconv_t)-1) return std::string(utf8);
  std::string out;
  char buf[256];
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  while (in_left > 0) {
    char* o = buf;
    size_t o_left = sizeof buf;
    size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buf, o - buf);
    if (r == (size_t)-1 && errno != E2BIG) {
      // An unmappable or broken sequence: skip one UTF-8 character.
      out.push_back('?');
      do {
        ++in;
        --in_left;
      } while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace chatroom
