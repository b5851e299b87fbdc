#include "settings/line_speed.h"

#include <array>
#include <string>

#include "base/sjis_literal.h"
#include "platform/serial.h"
#include "screen/chooser.h"
#include "settings/restarts.h"

namespace chat3 {
namespace {

constexpr std::string_view SPEED_TITLE = "ﾊﾟｿｺﾝ-ﾓﾃﾞﾑ 通信速度"_sjis;
constexpr std::string_view SPEED_OPTIONS =
    "親ソフトで設定 １２００ ２４００ ４８００ ９６００"_sjis;
// Option k stores SPEEDS[k - 1].
constexpr std::array<uint16_t, 5> SPEEDS = {0, 1200, 2400, 4800, 9600};

}  // namespace

int speed_option(uint16_t line_speed) {
  for (size_t k = 1; k < SPEEDS.size(); ++k)
    if (SPEEDS[k] == line_speed) return static_cast<int>(k) + 1;
  return 1;
}

uint16_t speed_of_option(int option) {
  return option >= 1 && option <= static_cast<int>(SPEEDS.size()) ? SPEEDS[option - 1] : 0;
}

Text<40> speed_title(uint16_t port) {
  Text<40> title(SPEED_TITLE);
  title.append("(PORT");
  title.append(std::to_string(port + 1));
  title.append(")");
  return title;
}

void choose_line_speed(Environment& env, LineState& line, Screen& screen, int row, int col) {
  const int k = choose_option(screen, SPEED_OPTIONS, speed_title(env.port).view(), row, col,
                              speed_option(env.line_speed));
  if (k == 0) return;
  env.line_speed = speed_of_option(k);
  // A connection has no speed, and closing it for a new one would end the session; one
  // that went away is made again, as a device is opened again.
  if (connection_up(screen.platform)) return;
  restart_line(line, screen);
}

}  // namespace chat3
