// A night on the test machine: hours of chat across midnight with every feature used by a
// scripted user while a crowded, hostile room talks. At the end of each hour the program
// holds as much memory and as many files as at the end of the first; the log is opened only
// when the program reopens it, a new day's file after midnight; every line shown is in the
// log, in order, none lost and none twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/program.h"
#include "heap_count.h"
#include "night_room.h"
#include "platform/keyboard.h"
#include "screen/backscroll.h"
#include "app/run_state.h"
#include "settings/environment.h"
#include "support/helpers.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

constexpr int64_t SECOND = 1000;
constexpr int64_t MINUTE = 60 * SECOND;
constexpr int64_t HOUR = 60 * MINUTE;
constexpr int HOURS = 10;  // 21:00 to 07:00
constexpr int START_HOUR = 21;
constexpr int64_t MIDNIGHT = (24 - START_HOUR) * HOUR;
constexpr int64_t END = HOURS * HOUR;
constexpr LocalTime NIGHT_START{2026, 10, 9, 6, START_HOUR, 0, 0};

const std::string NOTE = "note one\r\nnote two\r\n";

// What the program holds at the end of an hour.
struct Holdings {
  HeapCount heap;            // but the buffers below
  size_t largest_buffer = 0;  // of the bytes waiting for the terminal, the keys and the line
  size_t machine_files = 0;  // handles open on the machine
  int platform_files = 0;    // entries of the platform's open-file table in use
  int backscroll_slots = 0;
  size_t backscroll_bytes = 0;
  int members = 0;
  bool operator==(const Holdings& o) const {
    return heap == o.heap && machine_files == o.machine_files &&
           platform_files == o.platform_files && backscroll_slots == o.backscroll_slots &&
           backscroll_bytes == o.backscroll_bytes && members == o.members;
  }
};

std::ostream& operator<<(std::ostream& o, const Holdings& h) {
  return o << "heap " << h.heap.blocks << " blocks " << h.heap.bytes << " bytes, files " << h.machine_files << "/"
           << h.platform_files << ", backscroll " << h.backscroll_slots << " slots " << h.backscroll_bytes
           << " bytes, members " << h.members;
}

// What the user does in one hour, at seconds from the hour's start. Nothing comes within
// twenty seconds of a five-minute mark, so that no pop-up holds the clock records back.
struct Step {
  int at_s;
  std::string keys;
};

std::string pf(int n) { return xterm_key_bytes(PF1 + n - 1); }
std::string key(int special) { return xterm_key_bytes(special); }
const std::string ENTER = "\r", ESC = "\x1b", DOWN = "\x1b[B";
const std::string CTRL_K = "\x0b", CTRL_W = "\x17", CTRL_Y = "\x19";

std::vector<Step> hour_script(int hour, int& user_serial) {
  auto said = [&](const char* what) {
    char s[48];
    std::snprintf(s, sizeof s, "%s u%05d", what, user_serial++);
    return std::string(s);
  };
  const std::string h = std::to_string(hour);
  std::vector<Step> steps = {
      {30, said("good evening") + ENTER},
      // A member addressed from the member chooser, which sends at once, and a line after it.
      {70, pf(1)},
      {72, DOWN + DOWN},
      {73, ENTER},
      {75, said("hello") + ENTER},
      // A line of the selection file, sent as it is chosen.
      {100, pf(4)},
      {102, "0" + DOWN},
      {103, ENTER},
      // A message registered, then chosen again (the newest, last in the chooser) and sent.
      {130, "memo " + h},
      {132, pf(6)},
      {134, CTRL_Y},
      {140, pf(5)},
      {142, "0" + repeated(DOWN, hour)},
      {143, ENTER},
      {145, ENTER},
      // The backscroll: opened, paged, searched, its top line copied, closed.
      {170, key(PGUP)},
      {172, key(PGUP) + key(PGUP)},
      {174, "Guest"},
      {176, pf(7)},
      {178, key(INS)},
      {180, ESC},
      {182, CTRL_Y},
      // Every layout, the window menu, moving a window to the top, automatic assignment.
      {320, CTRL_W + "3"},
      {330, CTRL_W + "5"},
      {340, CTRL_W + "7"},
      {350, CTRL_W + "2"},
      {360, pf(19)},
      {362, ESC},
      {370, pf(20)},
      {372, ENTER},
      {380, pf(18)},
      {385, pf(18)},
      {395, CTRL_W + "1"},
      // The settings menu, looked at and left while a burst of the room waits.
      {420, pf(17)},
      {422, DOWN + DOWN},
      {424, ESC},
      // The user list, then a private line to a member picked by ID.
      {450, pf(15)},
      {452, ENTER},
      {470, pf(16)},
      {472, ENTER},
      {474, DOWN},
      {475, ENTER},
      {478, "hi" + ENTER},
      // A file picked in the file chooser, viewed, sent to the room, closed.
      {620, pf(11)},
      {622, "0"},
      {623, ENTER},
      {625, CTRL_Y + "C:\\DOCS" + ENTER},
      {628, DOWN + DOWN + DOWN},
      {629, ENTER},
      {632, pf(12)},
      {650, pf(8)},
      {652, ESC},
      // The help, paged and closed.
      {680, pf(13)},
      {682, key(PGDOW) + key(PGDOW)},
      {684, ESC},
      // A shell command, and a key after it.
      {720, "echo hour " + h},
      {722, pf(14)},
      {725, "x"},
      {727, CTRL_Y},
      // The day's log as it stands, from the file chooser, to its end and closed.
      {800, pf(11)},
      {802, "0"},
      {803, ENTER},
      {805, CTRL_Y + "C:\\" + ENTER},
      {808, hour * HOUR < MIDNIGHT ? DOWN : DOWN + DOWN},
      {809, ENTER},
      {812, CTRL_K + "E"},
      {815, pf(8)},
      {817, ESC},
      // The highlighting menu and the member menu, looked at and left.
      {920, pf(3)},
      {922, ESC},
      {930, pf(2)},
      {932, ESC},
      // The second input line and back.
      {950, pf(9)},
      {952, said("from line two") + ENTER},
      {955, pf(9)},
  };
  for (int at = 1230; at < 3000; at += 300) steps.push_back({at, said("still here") + ENTER});
  return steps;
}

// The slot texts stored since `from` up to the ring's head, without their padding.
void take_stored(const RunState& rs, int& from, std::vector<std::string>& out) {
  const BackscrollState& b = rs.screen.backscroll;
  if (b.slot_count == 0) return;
  for (; from != b.head; from = next_slot(rs.screen.backscroll, from)) out.push_back(without_trailing_blanks(std::string(slot_text(rs.screen.backscroll, from))));
}

bool is_time_record(const std::string& line) {
  return line.size() == 14 && (line.rfind("+--", 0) == 0 || line.rfind("<--", 0) == 0) && line[5] == ':' &&
         line[8] == ':' && (line.substr(11) == "-->" || line.substr(11) == "--+");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "the log ends in the middle of a line";
  return lines;
}

struct Night : ::testing::Test {
  TestSystem t{false};
  FakeMachine& m = t.machine;
  RunState& rs = t.rs;
  NightRoom room{20261009};

  void SetUp() override {
    t.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
    t.write_host_file("CHAT.SEL", shipped_data_file("CHAT.SEL"));
    t.write_host_file("CHAT3.HLP", shipped_data_file("CHAT3.HLP"));
    t.write_host_file("DOCS/NOTE.TXT", NOTE);
    Environment e;
    e.show_commands = 1;
    e.log_mode = 2;  // command responses too: every line shown is logged
    e.auto_assign = 1;
    e.add_honorific = 1;
    e.delimiter_list.assign(sj("(,) [::] ～<>"));
    e.delimiter_index = 2;
    e.current_pattern.assign("[::]");
    e.time_mode = 1;
    e.echo_mode = 1;
    e.backlog_lines = 200;
    e.highlight_mentions = 1;
    e.selection_file.assign("C:\\CHAT.SEL");
    e.log_dir.assign("C:\\");
    write_settings(t, e);
    m.env["CHAT_PORT1"] = "/dev/fake";
    m.start_time = NIGHT_START;
  }

  // The recordings of the machine handed to the test and emptied, so that what they grew to
  // does not count as the program's.
  void drain_recordings() {
    for (std::string* s : {&m.terminal_output, &m.stdout_output, &m.stderr_output}) {
      s->clear();
      s->shrink_to_fit();
    }
    m.terminal_write_times = {};
    m.commands = {};
    m.command_directories = {};
    m.command_saw_terminal = {};
    m.detached = {};
    m.opens = {};
    for (const auto& [path, n] : m.write_opens) write_opens[path] += n;
    m.write_opens = {};
  }

  Holdings holdings() {
    Holdings h;
    h.heap = counted_heap();
    // Buffers of bytes in passage keep the room the last burst took, more or less from one
    // hour to the next: they are left out of the count and only have to stay small.
    Platform& p = rs.platform;
    for (const std::string* s : {&p.display.unsent, &p.keyboard.typeahead, &p.keyboard.delivering,
                                 &p.keyboard.undecoded, &p.line.codec.inbound, &p.line.codec.outbound}) {
      if (s->capacity() <= std::string().capacity()) continue;  // held in the string itself
      h.heap.blocks -= 1;
      h.heap.bytes -= static_cast<long>(s->capacity() + 1);
      h.largest_buffer = std::max(h.largest_buffer, s->capacity());
    }
    h.machine_files = m.open_file_count();
    h.platform_files = static_cast<int>(
        std::count_if(rs.platform.files.open.begin(), rs.platform.files.open.end(), [](const OpenFile& f) { return f.fd >= 0; }));
    h.backscroll_slots = rs.screen.backscroll.slot_count;
    h.backscroll_bytes = rs.screen.backscroll.block.capacity();
    h.members = rs.members.list.member_count;
    return h;
  }

  bool idle() const {
    return rs.screen.keyboard_mode == KeyboardMode::input_line &&
           rs.screen.view_mode == ViewMode::none && rs.screen.popups.status_depth == 0 &&
           !rs.screen.popups.rows_saved;
  }

  // The script: the user's hours, the quit after the last, the room's talk and bursts.
  void script_the_night() {
    for (int hour = 0; hour < HOURS; ++hour)
      for (const Step& s : hour_script(hour, user_serial)) m.keys.push_back({hour * HOUR + s.at_s * SECOND, s.keys});
    std::stable_sort(m.keys.begin(), m.keys.end(), [](auto& a, auto& b) { return a.at_ms < b.at_ms; });
    // The quit confirmation and its second option.
    m.keys.push_back({END + 5 * SECOND, pf(10)});
    m.keys.push_back({END + 7 * SECOND, DOWN});
    m.keys.push_back({END + 8 * SECOND, ENTER});
    room.schedule_talk(m, 2 * SECOND, END - MINUTE);
    for (int hour = 0; hour < HOURS; ++hour) room.schedule_burst(m, hour * HOUR + 421 * SECOND);
    for (const FakeMachine::Timed& bytes : m.line_input) serials_in(bytes.bytes, serials_sent);
  }

  // What the test looks at while the program runs; nothing the test keeps counts as the
  // program's memory.
  void watch_the_night() {
    m.during_command = [&] {
      HeapCountPaused paused;
      take_stored(rs, stored_from, shown);
      commands.push_back({m.now, shown.size()});
      EXPECT_FALSE(rs.files.log.log_open) << "the log stays open while a command runs";
    };
    m.on_wait = [&] {
      HeapCountPaused paused;
      room.answer(m);
      take_stored(rs, stored_from, shown);
      const int hour = static_cast<int>(std::min<int64_t>(m.now / HOUR, HOURS - 1));
      layouts[hour].insert(rs.windows.window_count);
      views[hour].insert(static_cast<int>(rs.screen.view_mode));
      modes[hour].insert(static_cast<int>(rs.screen.keyboard_mode));
      // The checkpoint: the first moment of the hour's last half minute with nothing open.
      if (hourly.size() < HOURS && m.now >= static_cast<int64_t>(hourly.size() + 1) * HOUR - 30 * SECOND && idle()) {
        drain_recordings();
        hourly.push_back(holdings());
      }
    };
  }

  void expect_flat_holdings() {
    ASSERT_EQ(hourly.size(), static_cast<size_t>(HOURS));
    for (int hour = 1; hour < HOURS; ++hour) EXPECT_EQ(hourly[hour], hourly[0]) << "end of hour " << hour + 1;
    EXPECT_EQ(hourly[0].machine_files, 1u) << "the log alone is open";
    for (const Holdings& h : hourly) EXPECT_LE(h.largest_buffer, 64u * 1024);
    EXPECT_LE(hourly[0].members, MEMBER_SLOTS);
    EXPECT_GT(room.distinct_speakers(), static_cast<size_t>(MEMBER_SLOTS)) << "the member list was never full";
  }

  void expect_every_feature_every_hour() {
    for (int hour = 0; hour < HOURS; ++hour) {
      SCOPED_TRACE(hour);
      EXPECT_EQ(layouts[hour], (std::set<int>{1, 2, 3, 5, 7}));
      EXPECT_EQ(views[hour], (std::set<int>{static_cast<int>(ViewMode::none), static_cast<int>(ViewMode::backscroll),
                                            static_cast<int>(ViewMode::file_view)}));
      EXPECT_EQ(modes[hour], (std::set<int>{static_cast<int>(KeyboardMode::input_line),
                                            static_cast<int>(KeyboardMode::dialog_field),
                                            static_cast<int>(KeyboardMode::chooser)}));
    }
    const std::string& sent = room.sent();
    EXPECT_EQ(occurrences(sent, "\r" + sj("＞")), static_cast<size_t>(HOURS));
    EXPECT_EQ(occurrences(sent, "\r/U\r"), static_cast<size_t>(HOURS));
    EXPECT_EQ(occurrences(sent, "\r/SEND GST"), static_cast<size_t>(HOURS));
    EXPECT_EQ(occurrences(sent, "\rnote one\rnote two\r"), static_cast<size_t>(HOURS));
    EXPECT_EQ(occurrences(sent, "\r" + sj("ただいま戻りました。") + "\r"), static_cast<size_t>(HOURS));
    EXPECT_EQ(commands.size(), static_cast<size_t>(HOURS));
    const std::string messages = t.read_host_file("CHAT.MES");
    for (int hour = 0; hour < HOURS; ++hour) {
      EXPECT_EQ(occurrences(sent, "\rmemo " + std::to_string(hour) + "\r"), 1u) << hour;
      EXPECT_EQ(occurrences(messages, "memo " + std::to_string(hour) + "\r\n"), 1u) << hour;
    }
  }

  // Each member line and each line of the user shown once, in the order sent.
  void expect_every_line_shown_once() {
    std::vector<int> room_serials;
    std::vector<std::string> user_lines;
    for (const std::string& piece : shown) {
      serials_in(piece, room_serials);
      const size_t u = piece.find(" u0");
      if (u != std::string::npos && piece.rfind("[USR00001:", 0) == 0) user_lines.push_back(piece.substr(u + 1, 6));
    }
    EXPECT_EQ(room_serials, serials_sent);
    std::vector<std::string> all_user_lines;
    for (int i = 0; i < user_serial; ++i) {
      char s[16];
      std::snprintf(s, sizeof s, "u%05d", i);
      all_user_lines.push_back(s);
    }
    EXPECT_EQ(user_lines, all_user_lines);
  }

  // The log: opened at the start and again after each command, the next day's file from the
  // first command after midnight; every shown line in it once, in order; each five-minute
  // mark once.
  void expect_every_shown_line_logged() {
    const std::string first_day = "CB.A09", second_day = "CB.A10";
    const auto after_midnight =
        std::find_if(commands.begin(), commands.end(), [&](auto& c) { return c.first >= MIDNIGHT; });
    ASSERT_NE(after_midnight, commands.end());
    const int first_day_commands = static_cast<int>(after_midnight - commands.begin());
    EXPECT_EQ(write_opens[t.host(first_day)], 1 + first_day_commands);
    EXPECT_EQ(write_opens[t.host(second_day)], HOURS - first_day_commands);

    std::vector<std::string> logged[2], marks;
    for (int day = 0; day < 2; ++day) {
      int openings = 0, closings = 0;
      for (const std::string& line : lines_of(t.read_host_file(day ? second_day : first_day))) {
        if (!is_time_record(line)) logged[day].push_back(without_trailing_blanks(line));
        else if (line.rfind("+--", 0) == 0) ++openings;
        else if (line.substr(11) == "--+") ++closings;
        else marks.push_back(line.substr(3, 8));
      }
      // Each opening of the file and each closing, the one at the exit included, left its record.
      const int opens = write_opens[t.host(day ? second_day : first_day)];
      EXPECT_EQ(openings, opens) << day;
      EXPECT_EQ(closings, opens) << day;
    }
    const size_t split = after_midnight->second;
    ASSERT_LE(split, shown.size());
    EXPECT_EQ(logged[0], std::vector<std::string>(shown.begin(), shown.begin() + static_cast<long>(split)));
    EXPECT_EQ(logged[1], std::vector<std::string>(shown.begin() + static_cast<long>(split), shown.end()));

    std::vector<std::string> expected_marks;
    for (int64_t s = 0; s <= (END + 5 * SECOND) / SECOND; s += 5 * 60) {
      const long clock = (START_HOUR * 3600 + s) % 86400;
      char text[16];
      std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", clock / 3600, clock / 60 % 60, clock % 60);
      expected_marks.push_back(text);
    }
    EXPECT_EQ(marks, expected_marks);
  }

  std::map<std::string, int> write_opens;  // of the whole night
  int user_serial = 0;                      // the user's lines said so far
  std::vector<int> serials_sent;            // the room's, in the order the line brings them
  std::vector<std::string> shown;           // every piece the backscroll took
  int stored_from = 0;
  std::vector<Holdings> hourly;
  std::vector<std::set<int>> layouts{HOURS}, views{HOURS}, modes{HOURS};
  std::vector<std::pair<int64_t, size_t>> commands;  // when each shell command ran, pieces shown by then
};

TEST_F(Night, MemoryAndFilesStayFlatAndEveryShownLineIsLogged) {
  script_the_night();
  watch_the_night();
  count_heap(true);
  const int code = run_program(rs, m);
  count_heap(false);
  m.on_wait = nullptr;
  m.during_command = nullptr;
  ASSERT_EQ(code, 0) << m.stdout_output;
  room.answer(m);
  drain_recordings();

  // The whole script ran, and the room said everything before the end.
  EXPECT_TRUE(m.keys.empty());
  EXPECT_TRUE(m.line_input.empty());
  EXPECT_GE(m.now, END);

  expect_flat_holdings();
  expect_every_feature_every_hour();
  expect_every_line_shown_once();
  expect_every_shown_line_logged();
}

// The measure the night rests on: a block kept while counting shows, a freed one does not,
// and nothing allocated with counting off is counted when it is freed.
TEST(HeapCountTest, CountsTheBlocksKeptWhileCounting) {
  auto* before = new std::string(100, 'x');
  count_heap(true);
  const HeapCount start = counted_heap();
  auto* kept = new std::string(200, 'y');
  delete new std::string(300, 'z');
  delete before;
  const HeapCount during = counted_heap();
  count_heap(false);
  EXPECT_EQ(during.blocks - start.blocks, 2);  // the string and its text
  EXPECT_GE(during.bytes - start.bytes, static_cast<long>(sizeof(std::string) + 200));
  delete kept;
  EXPECT_EQ(counted_heap(), start);
}

}  // namespace
}  // namespace chat3
