// The key-definition file: key names, the loading rules, labels and the fatal messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "keys/key_file.h"
#include "keys/key_table.h"
#include "screen/labels.h"
#include "screen/screen.h"
#include "support/screen_rig.h"

namespace chat3 {
namespace {

const std::string BAD = sj("：キー定義に誤りがあります。");

// The keys' record beside a screen on a platform with no machine behind it.
struct KeysAlone {
  Platform p;
  Environment env;
  ScreenState state;
  Screen screen{p, state, env};
  KeyState keys;
};

// The slot byte a line leaves, or the fatal message it gives.
struct LineCase {
  std::string before;  // lines applied first
  std::string line;    // UTF-8, converted
  int slot;            // slot to look at
  int byte;            // expected slot byte
  bool fatal = false;
};

TEST(KeyFile, LinesAndTheirSlots) {
  const LineCase cases[] = {
      {"", "F1 36 環境", 1, 36},
      {"", "f20 45 終了", 20, 45},
      {"", "F01 7", 1, 7},
      {"", "F3 99", 3, 0},
      {"", "F3 abc", 3, 0},
      {"", "F3", 3, 0},
      {"", "F3 12x", 3, 0},
      {"", "F3 -2", 0, 0, true},
      {"", "F21 1", 0, 0, true},
      {"", "F0 1", 0, 0, true},
      {"", "PF1 1", 0, 0, true},
      {"", "UP 18", 21, 18},
      {"", "upkey 18", 21, 18},
      {"", "DOWN 19", 22, 19},
      {"", "HE 1", 23, 1},
      {"", "HOME 7", 24, 7},
      {"", "HO 7", 24, 7},
      {"", "CL 2", 25, 2},
      {"", "INS 21", 26, 21},
      {"", "DE 6", 27, 6},
      {"", "DEL 6", 27, 6},
      {"", "DUP 3", 28, 3},
      {"", "END 8", 29, 8},
      {"", "XY 1", 0, 0, true},
      {"", "U 1", 0, 0, true},
      {"", "^M 5", 43, 5},
      {"", "^m 5", 43, 5},
      {"", "^\\ 1", 58, 1},
      {"", "^] 2", 59, 2},
      {"", "^^ 3", 60, 3},
      {"", "^_ 4", 61, 4},
      {"", "^[ 13", 57, 13},
      {"^M 5", "^M 5", 0, 0, true},                  // a control key defined twice
      {"^M 0", "^M 5", 43, 5},                       // an empty slot may be defined again
      {"", "^KS 24", 81, 24},                        // prefix entry 1: base 62, S is 19
      {"", "^ks 24", 81, 24},
      {"", "^KS 24", 41, 0x80},                      // Ctrl-K becomes a prefix
      {"^KS 24", "^K 5", 0, 0, true},                // a prefix cannot be a single key
      {"^K 5", "^KS 24", 0, 0, true},                // a bound key cannot become a prefix
      {"^KS 24", "^KS 25", 81, 25},                  // a sequence may be defined again
      {"^KS 1\n^QS 2\n^WS 3", "^XS 4", 0, 0, true},  // a fourth prefix key
      {"^KS 1\n^QS 2\n^WS 3", "^WA 9", 127, 9},       // entry 3: base 126
      {"", "^K_ 3", 93, 3},                          // the last slot of entry 1
      {"^KS 1\n^QS 2", "^W_ 9", 157, 9},              // the last slot of entry 3
      {"", "^K1 7", 79, 7},                          // the digit 1 is control letter 17
      {"", "^K  7", 0, 0, false},                    // "^K" alone, then the number
      {"", "^K 7", 41, 7},
      {"", "^ 7", 0, 0, true},
      {"", "^@ 7", 0, 0, true},
      {"", "^K@ 7", 0, 0, true},                     // a second key that is no control letter
      {"", "ABCDEFGHIJK 1", 0, 0, true},             // longer than a key name can be
      {"", "   ; comment", 0, 0},
      {"", "", 0, 0},
      {"", "　　 ", 0, 0},
      {"", "　F2 3", 2, 3},
      {"", "F4\t5", 4, 5},
      {"", "F5,6,ラベル", 5, 6},   // separators as everywhere else in the program
      {"", "\x1a", 0, 0},          // a DOS end-of-file mark
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.before + " | " + c.line);
    KeysAlone k;
    std::istringstream before(c.before);
    for (std::string l; std::getline(before, l);) apply_key_line(k.keys, k.screen, sj(l));
    const std::string line = sj(c.line);
    if (c.fatal) {
      try {
        apply_key_line(k.keys, k.screen, line);
        ADD_FAILURE() << "accepted";
      } catch (const FatalError& e) {
        EXPECT_EQ(e.text, line + BAD);
      }
      continue;
    }
    EXPECT_NO_THROW(apply_key_line(k.keys, k.screen, line));
    EXPECT_EQ(k.keys.key_table[c.slot], c.byte);
  }
}

TEST(KeyFile, SecondPrefixTakesTheNextEntry) {
  KeyState keys;
  EXPECT_EQ(key_name_to_slot(keys, "^KS"), 81);
  EXPECT_EQ(key_name_to_slot(keys, "^QA"), 95);  // entry 2: base 94
  EXPECT_EQ(key_name_to_slot(keys, "^KB"), 64);
  EXPECT_EQ(keys.prefix_keys[1], 11);
  EXPECT_EQ(keys.prefix_keys[2], 17);
  EXPECT_EQ(keys.prefix_keys[3], 0);
}

TEST(KeyFile, LabelsAreCutAndCentred) {
  const std::pair<const char*, const char*> cases[] = {
      {"F1 36 環境", " 環境 "},
      {"F1 36 ABC", " ABC  "},
      {"F1 36 ABCDEF", "ABCDEF"},
      {"F1 36 ABCDEFGH", "ABCDEF"},
      {"F1 36 ABCDE漢", "ABCDE "},  // the double-byte character no longer fits
      {"F1 36 ;終了", "      "},
      {"F1 36", "      "},
      {"F1 36 X ignored words", "  X   "},
      {"F1 36 終了、確認", " 終了 "},
  };
  for (auto [line, label] : cases) {
    KeysAlone k;
    reset_labels(k.screen);
    apply_key_line(k.keys, k.screen, sj(line));
    EXPECT_EQ(k.state.labels.labels[1].view(), sj(label)) << line;
  }
  // Keys other than F1 to F20 carry no label.
  KeysAlone k;
  reset_labels(k.screen);
  apply_key_line(k.keys, k.screen, sj("HOME 7 始め"));
  for (int n = 1; n <= 20; ++n) EXPECT_TRUE(k.state.labels.labels[n].empty());
}

struct LoadFixture : ::testing::Test {
  ScreenRig t;
  KeyState keys;
  void SetUp() override { reset_labels(t.screen); }
  void write(const std::string& utf8_lines) { t.write_host_file("CHAT3.KEY", sj(utf8_lines)); }
  std::string fatal() {
    try {
      load_key_definitions(keys, t.screen, "C:\\");
    } catch (const FatalError& e) {
      return e.text;
    }
    return "";
  }
};

TEST_F(LoadFixture, MissingFileIsFatal) {
  EXPECT_EQ(fatal(), sj("キー定義ファイルが有りません。"));
  EXPECT_FALSE(error_pending(t.p));
}

TEST_F(LoadFixture, QuitMustBeBoundAfterTheWholeFile) {
  write("F1 24 宛先\r\nF2 45 終了\r\nF2 0\r\n");
  EXPECT_EQ(fatal(), sj("終了（機能４５）を割り付けてください。"));
  write("F2 0\r\n^KQ 45\r\n");
  EXPECT_EQ(fatal(), "");
}

TEST_F(LoadFixture, BadLineStopsTheLoadWithTheLineAsRead) {
  write("F10 45 終了\r\nF1 24 宛先\r\nPF1 1 x\r\n");
  EXPECT_EQ(fatal(), sj("PF1 1 x") + BAD);
}

TEST_F(LoadFixture, ABadLineIsToldWithItsControlsSpeltOut) {
  write("F10 45 終了\r\nQQ \x1b[2J\x1b]0;x\a 1\r\n");
  EXPECT_EQ(fatal(), "QQ ^[[2J^[]0;x^G 1" + BAD);
}

TEST_F(LoadFixture, LoadStartsFromAnEmptyTable) {
  keys.key_table.fill(9);
  keys.prefix_keys[1] = 11;
  write("F10 45 終了\r\n");
  EXPECT_EQ(fatal(), "");
  for (int s = 1; s <= KEY_SLOTS; ++s) EXPECT_EQ(keys.key_table[s], s == 10 ? 45 : 0) << s;
  EXPECT_EQ(keys.prefix_keys[1], 0);
}

TEST_F(LoadFixture, LineOverOneKilobyteIsFatal) {
  write("F10 45 終了\r\n; " + std::string(1100, 'x') + "\r\n");
  EXPECT_NE(fatal(), "");
}

// The file shipped with the program.
TEST_F(LoadFixture, DefaultFileBindsEveryFunctionAndLabelsEveryKey) {
  const std::string bytes = shipped_data_file("CHAT3.KEY");
  ASSERT_FALSE(bytes.empty());
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
  t.write_host_file("CHAT3.KEY", bytes);
  ASSERT_EQ(fatal(), "");
  for (int f = 1; f <= 46; ++f) {
    if (f >= 33 && f <= 35) continue;
    bool bound = false;
    for (int s = 1; s <= KEY_SLOTS; ++s) bound |= (keys.key_table[s] & 0x7F) == f;
    EXPECT_TRUE(bound) << "function " << f;
  }
  for (int n = 1; n <= 20; ++n) {
    EXPECT_NE(keys.key_table[n], 0) << "F" << n;
    EXPECT_NE(t.state.labels.labels[n].view(), "      ") << "F" << n;
  }
  EXPECT_NE(keys.prefix_keys[1], 0);
  EXPECT_EQ(keys.key_table[10], 45);
  // The named keys do what their names say.
  EXPECT_EQ(keys.key_table[24], 7);   // Home
  EXPECT_EQ(keys.key_table[29], 8);   // End
  EXPECT_EQ(keys.key_table[27], 6);   // Delete
  EXPECT_EQ(keys.key_table[58], 1);   // right
  EXPECT_EQ(keys.key_table[59], 2);   // left
  EXPECT_EQ(keys.key_table[57], 13);  // Escape
  EXPECT_EQ(keys.key_table[38], 0);   // Backspace and Tab: the editor's own
  EXPECT_EQ(keys.key_table[39], 0);
}

}  // namespace
}  // namespace chat3
