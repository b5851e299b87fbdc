// The window count and the member registrations the received lines are routed by.
#include <gtest/gtest.h>

#include "support/helpers.h"
#include "support/screen_rig.h"
#include "windows/layout.h"
#include "windows/routing.h"

namespace chat3 {
namespace {

TEST(WindowCount, OnlyTheFiveLayouts) {
  WindowsState ws;  // the record alone: no machine behind it
  for (int n : {1, 2, 3, 5, 7}) {
    set_window_count(ws, n);
    EXPECT_EQ(window_count(ws), n);
    EXPECT_EQ(is_single_area(ws), n == 1);
  }
  set_window_count(ws, 3);
  for (int n : {0, 4, 6, 8, -1}) {
    try {
      set_window_count(ws, n);
      ADD_FAILURE() << n << " was accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.text, sj("ウインド数エラー"));
    }
  }
  EXPECT_EQ(window_count(ws), 3) << "a refused count changes nothing";
}

TEST(RouteSpeaker, RegistersNewSpeakersOnlyWhenAllowed) {
  WindowsState ws;
  ScreenRig t;
  t.env.auto_assign = 0;  // the caller decides; the setting is not read here
  EXPECT_EQ(route_speaker(ws, t.screen, "", true), 0);
  EXPECT_EQ(route_speaker(ws, t.screen, handle_field("A"), true), 1);
  EXPECT_EQ(route_speaker(ws, t.screen, handle_field("B"), true), 2);
  EXPECT_EQ(route_speaker(ws, t.screen, handle_field("A"), true), 1);
  EXPECT_EQ(route_speaker(ws, t.screen, handle_field("C"), false), 0);
  EXPECT_EQ(route_speaker(ws, t.screen, handle_field("B"), false), 2) << "registered speakers keep their slot";
  for (int i = 3; i <= 20; ++i) EXPECT_EQ(route_speaker(ws, t.screen, handle_field("m" + std::to_string(i)), true), i);
  EXPECT_EQ(route_speaker(ws, t.screen, handle_field("late"), true), 0) << "all 20 taken";
  clear_member_entries(ws);
  EXPECT_EQ(route_speaker(ws, t.screen, handle_field("late"), true), 1);
}

}  // namespace
}  // namespace chat3
