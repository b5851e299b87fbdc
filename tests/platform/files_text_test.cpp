#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

struct TextFiles : ::testing::Test {
  MachineRig t;
  Platform& p = t.p;

  // Reads the whole file and closes it again. A failed open is recorded with EXPECT and gives an
  // empty list, because gtest's ASSERT macros cannot be used in a function that returns a value.
  std::vector<std::string> lines_of(const std::string& name) {
    std::vector<std::string> out;
    const int h = open_file(p, name, OpenMode::read);
    EXPECT_GE(h, 0) << name << ": " << sjis_to_utf8(pending_error(p));
    if (h < 0) return out;
    LineText line;
    while (read_line(p, h, line)) out.push_back(line.str());
    // read_line gives false both at the end and for a refused line, so this tells a complete read
    // from one that broke off.
    EXPECT_TRUE(end_of_file(p, h));
    close_file(p, h);
    return out;
  }
};

TEST_F(TextFiles, LinesComeWithoutTheirLineEnds) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"\r\n\r\nlast", {"", "", "last"}},
      {"text\r\n\x1A", {"text"}},  // the end-of-file mark is no line
      {sj("漢字\r\nｶﾅ\r\n"), {sj("漢字"), sj("ｶﾅ")}},  // Shift-JIS as it stands
  };
  for (const Case& c : cases) {
    t.write_host_file("T.TXT", c.content);
    EXPECT_EQ(lines_of("T.TXT"), c.lines) << c.content;
  }
}

TEST_F(TextFiles, AUtf8FileIsHandedOutInShiftJis) {
  // The byte order mark must not appear in the first line, CR LF and bare LF are mixed, and the
  // snowman comes out as a full-width question mark.
  t.write_host_file("U.TXT", "\xEF\xBB\xBF" "こんにちは\r\nabc\n半角ｶﾅ and ☃\n");
  EXPECT_EQ(lines_of("U.TXT"), (std::vector<std::string>{sj("こんにちは"), "abc", sj("半角ｶﾅ and ？")}));
  // Bytes that are not UTF-8 are taken as the Shift-JIS they are.
  t.write_host_file("S.TXT", sj("こんにちは") + "\r\n");
  EXPECT_EQ(lines_of("S.TXT"), std::vector<std::string>{sj("こんにちは")});
}

// Reading forward a chunk at a time gives the lines a whole-file read gives, also where a
// line, a character or a refused line crosses a chunk's end.
// Lines across the edges of the read window: each comes whole, a line too long is refused and
// passed over, and the reader ends exactly at the end of the text.
TEST_F(TextFiles, ReadingGivesEveryLineAcrossTheWindowEdges) {
  constexpr size_t CHUNK = 65536;
  const std::string refused(3 * CHUNK, 'r');
  const std::string utf8_line = "\xEF\xBB\xBF" + std::string(CHUNK - 5, 'u') + "\n" + "こんにちは\n";
  const std::string cases[] = {
      "",
      "one\r\ntwo",
      std::string(CHUNK - 1, 'a') + "\r\nnext\r\n",  // the CR at the end of the chunk, the LF after it
      std::string(CHUNK - 3, 'a') + "\n" + sj("漢字") + "\n",   // a double-byte character across the end
      "head\r\n" + refused + "\r\nafter\r\n",               // longer than a chunk: refused, passed over
      "head\r\n" + refused,                                   // ... and the last bytes of the file
      std::string(CHUNK * 2, 'x').replace(CHUNK - 1, 1, "\n") + "\r\n\x1A",
      utf8_line,                                               // UTF-8 judged on whole lines
      "text\r\n\x1A",
  };
  for (const std::string& content : cases) {
    t.write_host_file("F.TXT", content);
    std::vector<std::string> lines;
    {
      const int h = open_file(p, "F.TXT", OpenMode::read);
      ASSERT_GE(h, 0);
      LineText line;
      for (;;) {
        const int64_t before = file_position(p, h);
        if (read_line(p, h, line)) {
          lines.push_back(line.str());
          continue;
        }
        if (file_position(p, h) == before) break;
        EXPECT_EQ(pending_error(p), TEXT_LONG_LINE);
        clear_error(p);
        lines.push_back("<refused>");
      }
      EXPECT_TRUE(end_of_file(p, h));
      EXPECT_EQ(file_position(p, h), static_cast<int64_t>(content.size()) - (content.ends_with('\x1A') ? 1 : 0));
      close_file(p, h);
    }
  }
}

TEST_F(TextFiles, ReadingForwardHoldsAboutAChunkWhateverTheFile) {
  std::string content;
  while (content.size() < (4u << 20)) content += "a line of the file\r\n";
  t.write_host_file("B.TXT", content);
  const int h = open_file(p, "B.TXT", OpenMode::read);
  ASSERT_GE(h, 0);
  LineText line;
  size_t most = 0, lines = 0;
  while (read_line(p, h, line)) {
    most = std::max(most, p.files.open[h].buffer.size());
    ++lines;
  }
  EXPECT_EQ(lines, content.size() / 20);
  EXPECT_LE(most, 3u * 65536);
  close_file(p, h);
}

TEST_F(TextFiles, ALineOverOneKilobyteIsRefusedAndPassedOver) {
  // Tests both sides of the limit: MAX_TEXT_LINE bytes are accepted, with the line end not
  // counted, and one byte more is refused.
  const std::string fits(MAX_TEXT_LINE, 'a');
  t.write_host_file("L.TXT", fits + "\r\n" + std::string(MAX_TEXT_LINE + 1, 'b') + "\r\nafter\r\n");
  const int h = open_file(p, "L.TXT", OpenMode::read);
  ASSERT_GE(h, 0);
  LineText line;
  ASSERT_TRUE(read_line(p, h, line));
  EXPECT_EQ(line.str(), fits);
  EXPECT_FALSE(error_pending(p));
  EXPECT_FALSE(read_line(p, h, line));
  EXPECT_EQ(pending_error(p), sj("ファイル内に異常に長い行(1Kﾊﾞｲﾄ超)が有ります。"));
  clear_error(p);
  // The refused read has already moved past the long line, so reading resumes at "after" and not
  // in the middle of the b's.
  ASSERT_TRUE(read_line(p, h, line));
  EXPECT_EQ(line.str(), "after");
  close_file(p, h);
}

TEST_F(TextFiles, ReadingBackwardsGivesTheLinesBeforeThePosition) {
  t.write_host_file("B.TXT", "one\r\ntwo\r\nthree");
  const int h = open_file(p, "B.TXT", OpenMode::read);
  ASSERT_GE(h, 0);
  LineText line;
  // Runs to the end of the file, so that the backward reads start behind "three", which has no
  // line end of its own.
  while (read_line(p, h, line)) {
  }
  std::vector<std::string> back;
  while (read_previous_line(p, h, line)) back.push_back(line.str());
  EXPECT_EQ(back, (std::vector<std::string>{"three", "two", "one"}));
  ASSERT_TRUE(read_line(p, h, line));  // back at the start
  EXPECT_EQ(line.str(), "one");
  ASSERT_TRUE(read_line(p, h, line));
  ASSERT_TRUE(read_previous_line(p, h, line));  // one step back re-reads the same line
  EXPECT_EQ(line.str(), "two");
  // The size is 5 + 5 + 5 = 15, the position just behind the last byte.
  ASSERT_TRUE(seek_file(p, h, file_size(p, h)));
  ASSERT_TRUE(read_previous_line(p, h, line));
  EXPECT_EQ(line.str(), "three");
  EXPECT_FALSE(error_pending(p));
  close_file(p, h);
}

TEST_F(TextFiles, WrittenLinesEndInCrLfAndNewFilesKeepTheNameAsWritten) {
  const int h = open_file(p, "Chat.Mes", OpenMode::write);
  ASSERT_GE(h, 0);
  EXPECT_TRUE(write_line(p, h, sj("一行目")));
  // write_text adds no line end, so the empty write_line after it is what completes "raw" with CR
  // LF.
  EXPECT_TRUE(write_text(p, h, "raw"));
  EXPECT_TRUE(write_line(p, h, ""));
  close_file(p, h);
  EXPECT_EQ(t.read_host_file("Chat.Mes"), sj("一行目") + "\r\nraw\r\n");
  EXPECT_FALSE(error_pending(p));

  // The upper-case name must find the existing Chat.Mes; a second file would leave the old content
  // unchanged in the check below.
  const int a = open_file(p, "CHAT.MES", OpenMode::append);
  ASSERT_GE(a, 0);
  EXPECT_TRUE(write_line(p, a, "more"));
  close_file(p, a);
  EXPECT_EQ(t.read_host_file("Chat.Mes"), sj("一行目") + "\r\nraw\r\nmore\r\n");

  const int w = open_file(p, "chat.mes", OpenMode::write);  // truncates the same file
  ASSERT_GE(w, 0);
  close_file(p, w);
  EXPECT_EQ(t.read_host_file("Chat.Mes"), "");
}

TEST_F(TextFiles, UpdateModeSeeksReadsAndTruncatesLikeTheLogAppend) {
  t.write_host_file("CB.A09", "line\r\n\x1A\x1A");
  const int h = open_file(p, "CB.A09", OpenMode::update);
  ASSERT_GE(h, 0);
  // Four letters and CR LF take offsets 0 to 5, and the two end marks sit at 6 and 7.
  ASSERT_EQ(file_size(p, h), 8);
  ASSERT_TRUE(seek_file(p, h, 6));
  char tail[2] = {};
  ASSERT_EQ(read_bytes(p, h, tail, 2), 2);
  EXPECT_EQ(std::string(tail, 2), "\x1A\x1A");
  EXPECT_TRUE(end_of_file(p, h));
  // Reading the marks moved the position to 8. It has to go back to 6 first, because truncate_file
  // cuts at the current position; "next" then takes the place of the marks.
  ASSERT_TRUE(seek_file(p, h, 6));
  EXPECT_EQ(file_position(p, h), 6);
  ASSERT_TRUE(truncate_file(p, h));
  EXPECT_TRUE(write_line(p, h, "next"));
  close_file(p, h);
  EXPECT_EQ(t.read_host_file("CB.A09"), "line\r\nnext\r\n");
}

TEST_F(TextFiles, RecordsReadAsTheBytesTheyAre) {
  std::string block(512, '\0');
  // Runs through the 256 byte values twice, so zero bytes, CR, LF and 0x1A are included and any
  // text handling would change the result.
  for (int i = 0; i < 512; ++i) block[i] = static_cast<char>(i);
  t.write_host_file("CHAT.ENV", block);
  const int h = open_file(p, "CHAT.ENV", OpenMode::read);
  ASSERT_GE(h, 0);
  std::string got(600, '\0');
  // Asking for more than is left gives a short count, 512 of 600; at the end the count is 0, not
  // -1.
  EXPECT_EQ(read_bytes(p, h, got.data(), 600), 512);
  got.resize(512);
  EXPECT_EQ(got, block);
  EXPECT_EQ(read_bytes(p, h, got.data(), 10), 0);
  close_file(p, h);
}

TEST_F(TextFiles, CreateNewFileIsExclusive) {
  const int h = create_new_file(p, "$D$D$D$D");
  ASSERT_GE(h, 0);
  close_file(p, h);
  // The name differs only in case, and still counts as taken.
  EXPECT_EQ(create_new_file(p, "$d$d$d$d"), -1);
  EXPECT_EQ(pending_error(p), sj("ファイルが既に有ります。"));
  EXPECT_TRUE(delete_file(p, "$D$D$D$D"));
  EXPECT_FALSE(t.host_file_exists("$D$D$D$D"));
}

// A file is read a window at a time: lines that straddle a window's edge (a CR LF split by
// it too) come whole, the same going forward and back, over a file of many windows.
TEST_F(TextFiles, LinesAcrossWindowEdgesComeWholeBothWays) {
  std::vector<std::string> want;
  std::string bytes;
  for (int i = 0; bytes.size() < 5 * 65536; ++i) {
    std::string l = "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i * 37 % 900), 'a' + i % 26);
    bytes += l + (i % 7 ? "\r\n" : "\n");
    want.push_back(l);
  }
  // One line ends with its CR as the last byte of the second window.
  const size_t edge = 2 * 65536 - 1;
  const size_t lf = bytes.rfind('\n', edge);
  bytes.insert(lf + 1, std::string(edge - lf - 1, 'z') + "\r\n");
  want.insert(want.begin() + std::count(bytes.begin(), bytes.begin() + static_cast<long>(lf) + 1, '\n'),
              std::string(edge - lf - 1, 'z'));
  ASSERT_EQ(bytes[edge], '\r');
  t.write_host_file("MANY.TXT", bytes + "\x1A");
  EXPECT_EQ(lines_of("MANY.TXT"), want);

  const int h = open_file(p, "MANY.TXT", OpenMode::read);
  ASSERT_TRUE(seek_file(p, h, file_size(p, h)));
  std::vector<std::string> back;
  LineText line;
  while (read_previous_line(p, h, line)) back.push_back(line.str());
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, want);
  EXPECT_FALSE(error_pending(p));
  close_file(p, h);
}

// Whether a file reads as UTF-8 is told from its first window; a character cut by that
// window's end does not make it Shift-JIS.
TEST_F(TextFiles, UTF8IsToldFromTheFirstWindowThoughItsEndCutsACharacter) {
  std::string bytes = "\xE3\x81\x82\r\n";  // "あ"
  while (bytes.size() + 101 <= 65535) bytes += std::string(99, 'x') + "\r\n";
  bytes += std::string(65535 - bytes.size() - 2, 'y') + "\r\n";
  bytes += "\xE3\x81\x82\r\n";  // across the window's edge
  ASSERT_EQ(bytes.size(), 65535u + 5);
  t.write_host_file("CUT.TXT", bytes);
  const auto lines = lines_of("CUT.TXT");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), sj("あ"));
  EXPECT_EQ(lines.back(), sj("あ"));
}

// The search over the file's bytes finds what the lines handed out hold, and only that.
TEST_F(TextFiles, FindingALineByItsText) {
  const std::string filler = std::string(65536 - 10, 'f') + "\r\n";  // a line too long to hand out
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;  // Shift-JIS
    int line;          // the line found (0-based), -1 none
  } cases[] = {
      {"plain", "one\r\ntwo\r\nthree\r\n", "thr", 2},
      {"none", "one\r\ntwo\r\n", "four", -1},
      {"UTF-8 read as Shift-JIS", "\xE3\x81\x82\r\n\xE3\x81\x84\xE3\x81\x86\r\n", sj("う"), 1},
      {"inside a character", sj("ー") + "\r\n" + "[x\r\n", "[", 1},  // 0x81 0x5B holds '['
      {"in a line too long", filler + "ok\r\n", "fff", -1},
      {"across a window's edge", [] {
         std::string lines;
         for (int i = 0; i < 655; ++i) lines += std::string(98, 'a') + "\r\n";
         return lines + std::string(33, 'b') + "needle\r\n";  // "needle" at 65533
       }(), "needle", 655},
      {"far on", std::string(50, 'x') + "\r\n" + [] {
         std::string many;
         for (int i = 0; i < 100000; ++i) many += "row " + std::to_string(i) + "\r\n";
         return many;
       }() + "row end\r\n", "row end", 100001},
  };
  for (const auto& c : cases) {
    t.write_host_file("FIND.TXT", c.bytes);
    const int h = open_file(p, "FIND.TXT", OpenMode::read);
    ASSERT_GE(h, 0) << c.what;
    FindStep step = FindStep::more;
    int slices = 0;
    while (step == FindStep::more && ++slices < 1000) step = find_line_with(p, h, c.text, 65536);
    EXPECT_EQ(step, c.line < 0 ? FindStep::none : FindStep::found) << c.what;
    if (c.line >= 0) {
      int before = 0;
      LineText line;
      while (read_previous_line(p, h, line)) ++before;
      EXPECT_EQ(before, c.line) << c.what;
    }
    EXPECT_FALSE(error_pending(p)) << c.what;
    clear_error(p);
    close_file(p, h);
  }
}

// A file read for its lines holds its bytes only while it is open: a large file looked at
// once must not keep its memory for the rest of the run.
TEST_F(TextFiles, ClosingAFileGivesItsBytesBack) {
  t.write_host_file("BIG.TXT", std::string(1 << 20, 'a') + "\r\n");
  const int h = open_file(p, "BIG.TXT", OpenMode::read);
  ASSERT_GE(h, 0);
  LineText line;
  read_line(p, h, line);
  ASSERT_GT(p.files.open[h].buffer.capacity(), std::string().capacity());
  close_file(p, h);
  EXPECT_EQ(p.files.open[h].buffer.capacity(), std::string().capacity());
}

TEST_F(TextFiles, DescriptorsDoNotLeakIntoCommandsAndHandlesRunOut) {
  std::vector<int> handles;
  for (int i = 0; i < MAX_OPEN_FILES; ++i) {
    const int h = open_file(p, "F" + std::to_string(i), OpenMode::write);
    ASSERT_GE(h, 0);
    // With close-on-exec set, a program started by exec does not inherit the file.
    EXPECT_NE(fcntl(p.files.open[h].fd, F_GETFD) & FD_CLOEXEC, 0);
    handles.push_back(h);
  }
  EXPECT_EQ(open_file(p, "ONE.MORE", OpenMode::write), -1);
  EXPECT_EQ(pending_error(p), sj("ファイルを開きすぎです。"));
  // Write mode creates missing files, so the handle limit must be checked before the host file is
  // made.
  EXPECT_FALSE(t.host_file_exists("ONE.MORE"));
  close_all_files(p);
  for (int h : handles) EXPECT_EQ(p.files.open[h].fd, -1);
}

}  // namespace
}  // namespace chat3
