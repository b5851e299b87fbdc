// Every byte a whole run writes to the terminal at 80 x 25 and 80 x 24, held against golden
// files recorded from the program as it was: a change of layout code that means to leave
// these sizes alone must leave these bytes alone.
//
// CHAT3_WRITE_SCREEN_BYTES=1 (re)writes tests/app/screen_bytes/NAME_80xROWS.bin from the
// runs instead of comparing. A mismatch prints the first differing offset and writes the new
// bytes as screen_bytes_actual/NAME_80xROWS.bin in the test's working directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/program.h"
#include "app/run_state.h"
#include "settings/environment.h"
#include "support/machine_helpers.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

const std::string PGUP_KEY = "\x1b[5~", PGDN_KEY = "\x1b[6~", ENTER = "\r", ESC = "\x1b";
const std::string F4_KEY = "\x1bOS", F8_KEY = "\x1b[19~", SHIFT_F1 = "\x1b[1;2P", DOWN = "\x1b[B";
const std::string CTRL_W = "\x17";

// Keys and received lines on one time line, each some virtual milliseconds after the last.
struct Script {
  TestSystem& t;
  int64_t at = 1000;
  int64_t look_at = -1;  // when the screen is looked at: by default a second after the end
  void look(int64_t after = 500) { look_at = at += after; }
  void key(const std::string& bytes, int64_t gap = 400) { t.machine.keys.push_back({at += gap, bytes}); }
  void line(const std::string& utf8, int64_t gap = 150) { t.machine.line_input.push_back({at += gap, sj(utf8) + "\r\n"}); }
};

const char* const SPEAKERS[] = {"Taro", "花子", "Ken", "ｹﾝｼﾞ", "次郎", "Mari", "三郎", "Yuki", "Aki"};

// n lines from the first `speakers` speakers in turn, some double-byte, one wider than a row.
void chatter(Script& s, int n, int speakers, const char* tag) {
  for (int i = 0; i < n; ++i) {
    std::string text = std::string(tag) + std::to_string(i) + (i % 3 ? " こんばんは、今日はいい天気ですね" : " hello");
    if (i % 7 == 3) text += "。長い発言はふた行目に折り返して表示されることを確かめるための文章です。";
    s.line("[USR" + std::to_string(10000 + i % speakers) + ":01:" + SPEAKERS[i % speakers] + "]" + text);
  }
}

void single_area(Script& s) { chatter(s, 40, 5, "a"); }

void windows_three(Script& s) {
  s.key(CTRL_W);
  s.key("3");
  chatter(s, 20, 4, "w");
}

void windows_seven(Script& s) {
  s.key(CTRL_W);
  s.key("7");
  chatter(s, 30, 9, "w");
}

void backscroll(Script& s) {
  chatter(s, 40, 4, "b");
  s.key(PGUP_KEY);
  s.key(PGUP_KEY);
  s.key(PGUP_KEY);
  s.key(PGDN_KEY);
  s.line("[USR20000:01:Late]見ている間に来た発言");
  s.look();
  s.key(PGDN_KEY);
  s.key(F8_KEY);
}

void file_view(Script& s) {
  chatter(s, 5, 2, "f");
  s.key(SHIFT_F1);
  for (int i = 0; i < 4; ++i) s.key(DOWN);
  s.key(ENTER);
  s.key(PGDN_KEY);
  s.look();
  s.key(PGUP_KEY);
  s.key(F8_KEY);
  s.key(ESC);
}

void chooser(Script& s) {
  chatter(s, 5, 2, "c");
  s.key(F4_KEY);
  s.key(DOWN);
  s.look();
  s.key(ESC);
}

// Ctrl+K R while the line is up: refused in a message box, which stays for a second; a line
// received meanwhile lets the look fall inside that second.
void message_box(Script& s) {
  chatter(s, 5, 2, "m");
  s.key("\x0b");
  s.key("r", 300);
  s.line("[USR10001:01:花子]箱の間に来た発言", 500);
  s.look(0);
}

void typed_line(Script& s) {
  chatter(s, 5, 2, "t");
  s.key("こんばんは、みなさん");
  s.key(ENTER);
  s.line("[USR10000:01:Taro]こんばんは、みなさん", 300);
}

struct Shown {
  int row;
  const char* text;  // UTF-8, found in that row
};

struct Case {
  const char* name;
  void (*script)(Script&);
  std::vector<Shown> shown;  // what the screen holds when the script looks
  std::vector<Shown> at_end;  // and as the run ends
  std::vector<const char*> gone;  // on no row as the run ends: what was opened was closed
};

const Case CASES[] = {
    {"single_area", single_area, {{1, "a22 "}, {11, "a31 "}, {12, "り返して"}, {21, "a39 hello"}}, {}, {}},
    {"windows_three", windows_three, {{1, " Taro"}, {8, " 花子"}, {15, " その他大勢"}, {21, "w19 "}}, {}, {}},
    {"windows_seven",
     windows_seven,
     {{1, " Taro"}, {4, " 花子"}, {7, " Ken"}, {10, " ｹﾝｼﾞ"}, {13, " 次郎"}, {16, " Mari"}, {19, " その他大勢"},
      {21, "Aki]w26 "}},
     {},
     {}},
    {"backscroll",
     backscroll,
     {{1, "b21 "}, {15, "──────新着"}, {14, "b32 "}, {21, "見ている間に来た発言"}},
     {{1, "b23 "}, {21, "見ている間に来た発言"}},
     {"新着", "────"}},
    {"file_view",
     file_view,
     {{1, "一行目です"}, {2, "second line"}, {15, "── file ──"}, {21, "f4 "}},
     {{21, "f4 "}},
     {" file ", "一行目です", "ドライブ切り換え"}},
    {"chooser", chooser, {{18, "メッセージ選択"}, {19, "こんにちは。よろしくお願いします。"}}, {{21, "c4 "}}, {"メッセージ選択"}},
    {"message_box",
     message_box,
     {{22, "回線はつながっています"}, {21, "m4 "}},
     {{20, "m4 "}, {21, "箱の間に来た発言"}},
     {"回線はつながっています"}},
    {"typed_line", typed_line, {{21, "[USR10000:01:Taro]こんばんは、みなさん"}, {22, "入力＞"}}, {}, {}},
};

struct Recorded {
  std::string bytes;
  std::vector<std::string> rows;  // the screen when the script looks
  std::vector<std::string> end_rows;  // at the last wait before the run is told to end
  std::string sent;               // to the line
};

Recorded run_case(const Case& c, int rows) {
  TestSystem t(false);
  t.machine.size = {rows, 80};
  t.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
  t.write_host_file("CHAT.SEL", shipped_data_file("CHAT.SEL"));
  t.write_host_file("NOTE.TXT", sj("メモ\r\n一行目です\r\nsecond line\r\n"));
  // No elapsed-time clock (time_mode 0): nothing on the screen follows the wall clock.
  Environment e;
  e.auto_assign = 1;
  e.delimiter_list.assign(sj("(,) [::] ～<>"));
  e.delimiter_index = 2;
  e.current_pattern.assign("[::]");
  e.backlog_lines = 200;
  e.selection_file.assign("C:\\CHAT.SEL");
  write_settings(t, e);
  t.machine.env["CHAT_PORT1"] = "/dev/fake";
  Script s{t};
  c.script(s);
  const int64_t look_at = s.look_at >= 0 ? s.look_at : s.at + 1000;
  Recorded r;
  const int64_t end_at = std::max(look_at, s.at) + 1500;
  auto screen = [&] {
    std::vector<std::string> rows;
    for (int i = 1; i <= 25; ++i) rows.push_back(t.row(i));
    return rows;
  };
  t.machine.on_wait = [&] {
    if (r.rows.empty() && t.machine.now >= look_at) r.rows = screen();
    if (t.machine.now < end_at) r.end_rows = screen();
  };
  t.machine.signals.push_back({end_at, SIGNAL_TERMINATE});
  EXPECT_EQ(run_program(t.rs, t.machine), 0) << t.machine.stdout_output;
  EXPECT_TRUE(t.machine.keys.empty() && t.machine.line_input.empty()) << "the run ended before its script";
  r.bytes = t.machine.terminal_output;
  r.sent = t.machine.line_output;
  return r;
}

// Bytes as C escapes, printable ASCII as it is.
std::string escaped(std::string_view b) {
  std::string out;
  char buf[8];
  for (unsigned char c : b) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

const std::filesystem::path GOLDEN_DIR = std::filesystem::path(__FILE__).parent_path() / "screen_bytes";

bool writing_golden() {
  const char* v = std::getenv("CHAT3_WRITE_SCREEN_BYTES");
  return v != nullptr && std::string_view(v) == "1";
}

// The first difference between the golden bytes and the run's, with some bytes around it.
std::string first_difference(const std::string& want, const std::string& got) {
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  const size_t from = i < 48 ? 0 : i - 48;
  std::ostringstream m;
  m << "first difference at offset " << i << " (golden " << want.size() << " bytes, run " << got.size()
    << " bytes)\n  golden: " << escaped(std::string_view(want).substr(std::min(from, want.size()), 96))
    << "\n  run:    " << escaped(std::string_view(got).substr(std::min(from, got.size()), 96))
    << "\n  (both from offset " << from << ")";
  return m.str();
}

TEST(ScreenBytes, EveryByteAt80x25And80x24AsRecorded) {
  for (const Case& c : CASES) {
    for (int rows : {25, 24}) {
      const std::string name = std::string(c.name) + "_80x" + std::to_string(rows) + ".bin";
      SCOPED_TRACE(name);
      const Recorded r = run_case(c, rows);
      // The scenario reached its screen, so a golden file of a run that did nothing cannot pass.
      if (r.rows.size() != 25u) {
        ADD_FAILURE() << "the script never looked at the screen";
        continue;
      }
      for (const Shown& s : c.shown) {
        EXPECT_NE(r.rows[s.row - 1].find(s.text), std::string::npos)
            << "row " << s.row << " lacks \"" << s.text << "\": " << r.rows[s.row - 1];
      }
      for (const Shown& s : c.at_end) {
        EXPECT_NE(r.end_rows[s.row - 1].find(s.text), std::string::npos)
            << "at the end row " << s.row << " lacks \"" << s.text << "\": " << r.end_rows[s.row - 1];
      }
      for (const char* text : c.gone) {
        for (const std::string& row : r.end_rows) EXPECT_EQ(row.find(text), std::string::npos) << "still shown: " << row;
      }
      // The same script gives the same bytes: nothing depends on the host or the wall clock.
      EXPECT_EQ(run_case(c, rows).bytes, r.bytes) << "two runs of the same script differ";

      if (writing_golden()) {
        write_file(GOLDEN_DIR / name, r.bytes);
        continue;
      }
      const std::string golden = read_file(GOLDEN_DIR / name);
      if (golden.empty()) {
        ADD_FAILURE() << "no golden file " << (GOLDEN_DIR / name) << "; CHAT3_WRITE_SCREEN_BYTES=1 records it";
      } else if (golden != r.bytes) {
        const std::filesystem::path actual = std::filesystem::current_path() / "screen_bytes_actual" / name;
        write_file(actual, r.bytes);
        ADD_FAILURE() << first_difference(golden, r.bytes) << "\n  the run's bytes: " << actual;
      }
    }
  }
}

TEST(ScreenBytes, TheTypedLineGoesToTheLine) {
  for (int rows : {25, 24}) {
    const Recorded r = run_case(CASES[7], rows);
    EXPECT_NE(r.sent.find(sj("こんばんは、みなさん") + "\r"), std::string::npos) << escaped(r.sent);
  }
}

}  // namespace
}  // namespace chat3
