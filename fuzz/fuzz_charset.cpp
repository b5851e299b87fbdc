// The Shift-JIS and UTF-8 conversions on any bytes, read both ways. What comes out as UTF-8
// is well formed, and text that holds no replacement glyph goes back to the Shift-JIS it came
// from once the code page's duplicates are settled.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/charset.h"

using namespace chat3;

namespace {

const std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The bytes as Shift-JIS.
  const std::string utf8 = sjis_to_utf8(bytes);
  fuzz::hold(fuzz::valid_utf8(utf8), "Shift-JIS read gives well-formed UTF-8");
  if (utf8.find(REPLACEMENT) == std::string::npos) {
    const std::string back = utf8_to_sjis(utf8, 0);
    fuzz::hold(sjis_to_utf8(back) == utf8, "UTF-8 of Shift-JIS goes back to the same characters");
    fuzz::hold(utf8_to_sjis(sjis_to_utf8(back), 0) == back, "the preferred codes are a fixed point");
  }

  // The bytes as UTF-8.
  const std::string sjis = utf8_to_sjis(bytes, 0);
  const std::string shown = sjis_to_utf8(sjis);
  fuzz::hold(fuzz::valid_utf8(shown), "what the code page held reads back as well-formed UTF-8");
  fuzz::hold(shown.find(REPLACEMENT) == std::string::npos, "UTF-8 turned into Shift-JIS holds only characters");
  fuzz::hold(utf8_to_sjis(shown, 0) == sjis, "Shift-JIS made from UTF-8 survives the round trip");
  if (fuzz::valid_utf8(bytes)) {
    const std::string marked = utf8_to_sjis(bytes, 0x8148);
    fuzz::hold(marked.size() >= sjis.size(), "a replacement only adds");
  }
  fuzz::hold(!looks_like_utf8(bytes) || fuzz::valid_utf8(bytes), "only well-formed UTF-8 looks like UTF-8");
  return 0;
}
