// Built with -DCASE=n by the tests of tests/base/extra.cmake: case 0 must compile, every
// other case must stop the compiler at the literal's check.
#include "base/sjis_literal.h"

namespace chat3 {

#if CASE == 0
constexpr const char* TEXT = "通信ポート１がオープンできません"_sjis;
#elif CASE == 1
constexpr const char* TEXT = "☃"_sjis;  // no CP932 code
#elif CASE == 2
constexpr const char* TEXT = "€"_sjis;  // no CP932 code (0x80 is not the euro here)
#elif CASE == 3
constexpr const char* TEXT = "¥"_sjis;  // the converter's fallback is 0x5C, a backslash
#elif CASE == 4
constexpr const char* TEXT = "😀"_sjis;  // beyond the BMP
#elif CASE == 5
constexpr const char* TEXT = "\x82\xa0"_sjis;  // Shift-JIS already, not UTF-8
#elif CASE == 6
constexpr const char* TEXT = "a\0b"_sjis;  // a NUL would cut the text short
#endif

const char* text() { return TEXT; }

}  // namespace chat3
