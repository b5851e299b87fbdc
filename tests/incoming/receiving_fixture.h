// A run set up for receiving: the settings a fresh CHAT.ENV gives, the backscroll, the
// member list and the single display area; lines fed as the line would deliver them.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <string>

#include "files/log.h"
#include "incoming/assembly.h"
#include "incoming/received.h"
#include "members/member_list.h"
#include "screen/backscroll.h"
#include "app/run_state.h"
#include "support/helpers.h"
#include "support/test_system.h"
#include "windows/layout.h"
#include "windows/routing.h"

namespace chat3 {

struct ReceivingFixture {
  TestSystem t;
  RunState& rs = t.rs;
  Screen screen = screen_of(rs);

  ReceivingFixture() {
    Environment& e = rs.env;
    e.show_commands = 1;
    e.bell_mode = 2;
    e.add_honorific = 1;
    e.log_mode = 2;
    e.auto_assign = 1;
    e.time_mode = 0;
    e.backlog_lines = 200;
    e.highlight_mentions = 1;
    e.delimiter_list.assign(sj("(,) [::] ～<>"));
    e.delimiter_index = 2;
    e.log_dir.assign("C:\\");
    reserve_backscroll(screen_of(rs));
    select_pattern(rs.incoming, rs.env);
    reset_member_list(rs.members, rs.line.offline);
    clear_member_entries(rs.windows);
    set_window_count(rs.windows, 1);
  }

  // The bytes of a Shift-JIS line, then the line feed.
  void feed(std::string_view bytes) {
    for (const char b : bytes) receive_byte(rs.incoming, static_cast<uint8_t>(b));
  }
  void line(std::string_view utf8) {
    feed(sj(utf8));
    receive_byte(rs.incoming, 10);
  }

  // Keys one after another, `gap_ms` apart, so that each pop-up's flush of pending input at
  // its start and end finds none of them yet.
  void keys(std::initializer_list<std::string> presses, int64_t gap_ms = 700) {
    int64_t at = gap_ms;
    for (const auto& k : presses) {
      t.machine.type(k, at);
      at += gap_ms;
    }
  }

  int bells() const { return bells_rung(t); }

  std::string today_log() const { return t.read_host_file("CB.A09"); }  // 9 October
  std::string row_text(int r) const { return chat3::row_text(t.p, r); }
  // The slot of the newest line kept by the backscroll: the one before the head, round the ring.
  int newest_slot() const {
    const auto& b = rs.screen.backscroll;
    return (b.head + b.slot_count - 1) % b.slot_count;
  }
  // The newest line kept by the backscroll, trailing blanks removed.
  std::string newest_stored() const {
    return without_trailing_blanks(std::string(slot_text(rs.screen.backscroll, newest_slot())));
  }
};

}  // namespace chat3
