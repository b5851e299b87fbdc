// The quit confirmation.
#include "settings/quit.h"

#include "base/sjis_literal.h"
#include "screen/chooser.h"
#include "screen/pointer.h"
#include "screen/forwarding.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr int QUIT_FUNCTION = 45;
constexpr std::string_view CONFIRM_TITLE = "確　認"_sjis;
constexpr std::string_view QUIT_OPTIONS = "終了しない 終了_する"_sjis;

}  // namespace

void quit_function(RunState& rs) {
  hide_pointer(rs);
  flush_input(rs);
  const auto [row, col] = popup_position(rs, QUIT_FUNCTION);
  rs.quit_requested = choose_option(rs, QUIT_OPTIONS, CONFIRM_TITLE, row, col, 1) == 2;
}

}  // namespace chat3
