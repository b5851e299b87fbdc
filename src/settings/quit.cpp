// The quit confirmation.
#include "settings/quit.h"

#include "base/sjis_literal.h"
#include "screen/pointer.h"

namespace chat3 {
namespace {

constexpr int QUIT_FUNCTION = 45;
constexpr std::string_view CONFIRM_TITLE = "確　認"_sjis;
constexpr std::string_view QUIT_OPTIONS = "終了しない 終了_する"_sjis;

}  // namespace

bool confirm_quit(Screen& screen, KeyTableView key_table) {
  hide_pointer(screen);
  flush_input(screen);
  const auto [row, col] = popup_position(screen.platform, key_table, QUIT_FUNCTION);
  return choose_option(screen, QUIT_OPTIONS, CONFIRM_TITLE, row, col, 1) == 2;
}

}  // namespace chat3
