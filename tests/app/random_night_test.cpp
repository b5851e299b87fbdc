// A whole run fed random keys and random line bytes must neither crash, hang nor lose its
// settings: whatever arrives, the run ends through the exit sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/program.h"
#include "app/run_state.h"
#include "support/test_system.h"

namespace chat3 {
namespace {

// Pieces a terminal really sends, mixed with plain noise. The quit keys are left out so
// that every run lasts until the signal.
std::string random_keys(std::mt19937& rng) {
  static const char* const pieces[] = {
      "a", "Z", " ", "\r", "\x7f", "\t", "\x1b", "\x1bOP", "\x1b[1;2P", "\x1b[5~", "\x1b[6~",
      "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[H", "\x1b[F", "\x1b[2~", "\x1b[3~", "\x0b", "\x0bb",
      "\x03", "\x1a", "\xe3\x81\x82", "\xe6\xbc\xa2", "\xef\xbd\xb1", "\xf0\x9f\x98\x80", "\xff", "\x1b[<0;10;24M",
      "\x1b[<0;10;24m", "\x1b[<2;40;5M", "\x1b[<35;30;12M", "\x1b[999;999H", "\x1b[?",
  };
  std::string s = pieces[rng() % std::size(pieces)];
  if (rng() % 8 == 0) s.push_back(static_cast<char>(rng() % 256));
  return s;
}

std::string random_line(std::mt19937& rng) {
  static const char* const starts[] = {"[ABC12345:01:Taro]", "[USR00001:01:\x82\xDC\x82\xB3\x82\xE9]", "(NIF01111,Ken)",
                                       "Taro> ", "", "\x1b[31m", "[SYS00000:00:HOST]|INFO|[x]"};
  std::string s = starts[rng() % std::size(starts)];
  const int n = static_cast<int>(rng() % 300);
  for (int i = 0; i < n; ++i) {
    const unsigned r = rng() % 10;
    if (r < 5) s.push_back(static_cast<char>('a' + rng() % 26));
    else if (r < 7) s += "\x82\xA0";  // あ
    else if (r < 8) s.push_back(static_cast<char>(0x80 + rng() % 128));
    else s.push_back(static_cast<char>(rng() % 32));
  }
  s += (rng() % 2) ? "\r\n" : "\n";
  return s;
}

TEST(RandomNight, AnyInputEndsThroughTheExitSequence) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    TestSystem t(false);
    t.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
    t.machine.env["CHAT_PORT1"] = "/dev/fake";
    t.machine.caps.mouse = true;
    std::mt19937 rng(seed);
    int64_t at = 0;
    for (int i = 0; i < 400; ++i) {
      at += rng() % 700;
      if (rng() % 3 == 0) t.machine.line_input.push_back({at, random_line(rng)});
      else t.machine.keys.push_back({at, random_keys(rng)});
    }
    t.machine.signals.push_back({at + 30000, SIGNAL_TERMINATE});
    t.rs.command_tail.assign(seed % 2 ? "/I2" : "/F /I2");
    int code = -1;
    ASSERT_NO_THROW(code = run_program(t.rs, t.machine));
    EXPECT_EQ(code, 0) << t.machine.stdout_output;
    EXPECT_EQ(t.read_host_file("CHAT.ENV").size(), 512u);
    EXPECT_FALSE(t.machine.terminal_running);
    // Every key and, online, every received byte was taken before the end.
    EXPECT_TRUE(t.machine.keys.empty());
    if (seed % 2) {
      EXPECT_TRUE(t.machine.line_input.empty()) << "left in keyboard mode " << static_cast<int>(t.rs.screen.keyboard_mode);
    }
  }
}

// A CHAT.ENV of any content, text fields with impossible lengths included, is read without
// harm: the run either starts or ends with one of its fatal messages.
TEST(RandomNight, AnySettingsFileIsReadWithoutHarm) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    TestSystem t(false);
    t.write_host_file("CHAT3.KEY", shipped_data_file("CHAT3.KEY"));
    std::mt19937 rng(seed);
    std::string env(512, '\0');
    for (char& b : env) b = static_cast<char>(rng() % 256);
    if (seed % 2) env[0] = env[1] = 0;  // port 1, so that half the runs get past the line
    t.write_host_file("CHAT.ENV", env);
    t.machine.keys.push_back({500, "abc\r"});
    t.machine.line_input.push_back({700, "[ABC12345:01:Taro]hello\r\n"});
    t.machine.signals.push_back({5000, SIGNAL_TERMINATE});
    t.machine.env["CHAT_PORT1"] = "/dev/fake";
    int code = -1;
    ASSERT_NO_THROW(code = run_program(t.rs, t.machine));
    if (code == 0) {
      EXPECT_EQ(t.read_host_file("CHAT.ENV").size(), 512u);
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_FALSE(t.machine.stdout_output.empty());
    }
    EXPECT_FALSE(t.machine.terminal_running);
  }
}

}  // namespace
}  // namespace chat3
