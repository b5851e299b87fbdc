// Functions 16 to 22 run the operations of the view in force, or open the backscroll.
#include <gtest/gtest.h>

#include "../incoming/receiving_fixture.h"
#include "screen/views.h"
#include "app/run_state.h"

namespace chat3 {
namespace {

// One row of the routing table. The test sets the view mode to `before`, calls `function` once,
// then expects the mode `after`; `screen_changes` says whether the console grid must differ from
// its state just before the call.
struct RoutingCase {
  const char* name;
  void (*function)(Screen&);
  ViewMode before;
  ViewMode after;
  bool screen_changes;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoutingCase; without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.name; }

class ViewRouting : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(ViewRouting, Case) {
  const RoutingCase& c = GetParam();
  SCOPED_TRACE(c.name);
  ReceivingFixture f;
  // Stored before the grid is copied below, so nothing done here can count as a change made by the
  // function under test.
  for (int i = 1; i <= 40; ++i) store_line(screen_of(f.rs), NORMAL_ATTR, "line " + std::to_string(i));
  at(f.t.p, 1, 1);
  put_text(f.t.p, "what the view mode shows");
  // The mode is set directly, with no view opened first, so the grid still holds the text just
  // written.
  f.rs.screen.view_mode = c.before;
  // This must be a copy: a reference would compare the grid with itself and never show a change.
  const Grid before = f.t.p.console.grid;
  c.function(screen_of(f.rs));
  EXPECT_EQ(f.rs.screen.view_mode, c.after);
  // Checked both ways: "file: close" must alter the grid, while "no view: close" must leave it
  // equal to the copy.
  EXPECT_EQ(f.t.p.console.grid != before, c.screen_changes);
}

// In file-view mode with no file behind it the moves must not open the backscroll over it,
// and closing leaves it for the display area.
INSTANTIATE_TEST_SUITE_P(
    Views, ViewRouting,
    ::testing::Values(
        RoutingCase{"no view: start does nothing", view_start_function, ViewMode::none, ViewMode::none, false},
        RoutingCase{"no view: end does nothing", view_end_function, ViewMode::none, ViewMode::none, false},
        RoutingCase{"no view: back opens the backscroll", view_back_function, ViewMode::none, ViewMode::backscroll, true},
        RoutingCase{"no view: forward opens it", view_forward_function, ViewMode::none, ViewMode::backscroll, true},
        RoutingCase{"no view: page back opens it", view_page_back, ViewMode::none, ViewMode::backscroll, true},
        RoutingCase{"no view: page forward opens it", view_page_forward, ViewMode::none, ViewMode::backscroll, true},
        RoutingCase{"no view: close does nothing", view_close_function, ViewMode::none, ViewMode::none, false},
        RoutingCase{"file: start", view_start_function, ViewMode::file_view, ViewMode::file_view, false},
        RoutingCase{"file: end", view_end_function, ViewMode::file_view, ViewMode::file_view, false},
        RoutingCase{"file: back", view_back_function, ViewMode::file_view, ViewMode::file_view, false},
        RoutingCase{"file: forward", view_forward_function, ViewMode::file_view, ViewMode::file_view, false},
        RoutingCase{"file: page back", view_page_back, ViewMode::file_view, ViewMode::file_view, false},
        RoutingCase{"file: page forward", view_page_forward, ViewMode::file_view, ViewMode::file_view, false},
        RoutingCase{"file: close", view_close_function, ViewMode::file_view, ViewMode::none, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace chat3
