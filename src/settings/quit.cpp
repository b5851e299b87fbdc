// The quit confirmation.
#include "settings/quit.h"

#include "screen/chooser.h"
#include "screen/pointer.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr int QUIT_FUNCTION = 45;
// "確　認"
constexpr std::string_view CONFIRM_TITLE = "\x8a\x6d\x81\x40\x94\x46";
// "終了しない 終了_する"
constexpr std::string_view QUIT_OPTIONS =
    "\x8f\x49\x97\xb9\x82\xb5\x82\xc8\x82\xa2\x20\x8f\x49\x97\xb9\x5f\x82\xb7\x82\xe9";

}  // namespace

void quit_function(RunState& rs) {
  hide_pointer(rs);
  flush_input(rs);
  const auto [row, col] = popup_position(rs, QUIT_FUNCTION);
  rs.quit_requested = choose_option(rs, QUIT_OPTIONS, CONFIRM_TITLE, row, col, 1) == 2;
}

}  // namespace chat3
