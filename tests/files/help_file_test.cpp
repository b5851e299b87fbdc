// The shipped help text: Shift-JIS that the file view shows whole, and the function keys of
// the shipped key file explained with their labels and function numbers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

bool is_trail_byte(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The lines of a CR LF text; false when a CR or LF stands alone or the text does not end
// with a line end.
bool crlf_lines(const std::string& text, std::vector<std::string>& lines) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t cr = text.find_first_of("\r\n", start);
    if (cr == std::string::npos || text[cr] != '\r' || cr + 1 >= text.size() || text[cr + 1] != '\n')
      return false;
    lines.push_back(text.substr(start, cr - start));
    start = cr + 2;
  }
  return true;
}

TEST(HelpFile, IsShiftJisWithCrLfEndsAndFitsTheView) {
  const std::string help = shipped_data_file("CHAT3.HLP");
  ASSERT_GT(help.size(), 4000u);
  std::vector<std::string> lines;
  ASSERT_TRUE(crlf_lines(help, lines));
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    // One column a byte: a double-byte character takes two columns, half-width kana one.
    EXPECT_LE(line.size(), 79u) << "line " << n + 1;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto b = static_cast<uint8_t>(line[i]);
      if (is_lead_byte(b)) {
        ASSERT_TRUE(i + 1 < line.size() && is_trail_byte(static_cast<uint8_t>(line[i + 1])))
            << "line " << n + 1 << " byte " << i;
        ++i;
        continue;
      }
      EXPECT_TRUE((b >= 0x20 && b < 0x7F) || (b >= 0xA1 && b <= 0xDF)) << "line " << n + 1 << " byte " << i;
    }
  }
}

TEST(HelpFile, ExplainsEveryFunctionKeyOfTheShippedKeyFile) {
  const std::string help = shipped_data_file("CHAT3.HLP");
  std::istringstream keys(shipped_data_file("CHAT3.KEY"));
  std::string line;
  int keys_seen = 0;
  while (std::getline(keys, line)) {
    // "F1   24  宛先     ; comment"
    std::istringstream words(line);
    std::string key, function, label;
    if (!(words >> key >> function >> label) || key.size() < 2 || key[0] != 'F' || !isdigit(key[1])) continue;
    ++keys_seen;
    bool found = false;
    std::istringstream help_lines(help);
    std::string h;
    while (std::getline(help_lines, h)) {
      std::istringstream hw(h);
      std::string hk, hl, hf;
      if ((hw >> hk >> hl >> hf) && hk == key && hl == label && hf == function) found = true;
    }
    EXPECT_TRUE(found) << key << " " << function;
  }
  EXPECT_EQ(keys_seen, 20);
}

}  // namespace
}  // namespace chat3
