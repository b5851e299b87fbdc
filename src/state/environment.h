// The 512-byte settings block, image of CHAT.ENV: the record.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

namespace chat3 {

constexpr int ENVIRONMENT_BYTES = 512;
using EnvironmentImage = std::array<uint8_t, ENVIRONMENT_BYTES>;

// A text stored as length, start and N data bytes (4 + N bytes in the file). The text is the
// `length` bytes from data byte `start`; this program always writes start 0. The data bytes after
// the text are kept as they came, so an unchanged field goes back to the file byte for byte.
template <size_t N>
struct TextField {
  uint16_t length = 0;
  uint16_t start = 0;
  std::array<char, N> data{};

  static constexpr size_t capacity = N;

  // What a damaged file holds beyond the data area is cut off.
  std::string_view view() const {
    if (start >= N) return {};
    const size_t n = length < N - start ? length : N - start;
    return {data.data() + start, n};
  }
  operator std::string_view() const { return view(); }  // NOLINT
  bool empty() const { return view().empty(); }
  // A text longer than N leaves the field unchanged.
  bool assign(std::string_view s) {
    if (s.size() > N) return false;
    for (size_t i = 0; i < s.size(); ++i) data[i] = s[i];
    length = static_cast<uint16_t>(s.size());
    start = 0;
    return true;
  }
  // Appends s whole, or nothing when it does not fit.
  bool append(std::string_view s) {
    const std::string_view cur = view();
    if (cur.size() + s.size() > N) return false;
    if (start != 0) assign(std::string(cur));
    for (size_t i = 0; i < s.size(); ++i) data[length + i] = s[i];
    length = static_cast<uint16_t>(length + s.size());
    return true;
  }
  bool operator==(std::string_view s) const { return view() == s; }
};

// Field order and sizes are those of the file; offsets in the comments.
struct Environment {
  uint16_t port = 0;                // 0: 0 serial port 1, 1 serial port 2
  uint16_t line_speed = 0;          // 2: 0 keep the parent's speed, else bits per second
  uint16_t use_mouse = 0;           // 4
  uint16_t show_commands = 0;       // 6: command responses shown
  uint16_t bell_mode = 0;           // 8: 0 never, 1 every line with a speaker, 2 new speaker,
                                    //    3 mentions and highlighted handles
  uint16_t add_honorific = 0;       // 10
  uint16_t log_mode = 0;            // 12: 0 none, 1 messages, 2 command responses too
  uint16_t auto_assign = 0;         // 14
  uint16_t monochrome = 0;          // 16
  uint16_t letter_keys = 0;         // 18
  uint16_t fep_control = 0;         // 20
  TextField<80> log_dir;            // 22
  TextField<80> selection_file;     // 106
  TextField<80> delimiter_list;     // 190
  TextField<20> current_pattern;    // 274
  uint16_t delimiter_index = 0;     // 298: 1-based
  uint16_t time_mode = 0;           // 300: bit 0 time records, bit 1 elapsed time
  uint16_t echo_mode = 0;           // 302: 0 the service echoes, 1 it does not
  uint16_t backlog_lines = 0;       // 304: 25 to 799
  uint16_t highlight_mentions = 0;  // 306
  std::array<uint8_t, 129> reserved_308{};
  uint16_t send_on_select = 0;      // 437
  std::array<uint8_t, 73> reserved_439{};
};

}  // namespace chat3
