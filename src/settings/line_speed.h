// The line speed of the settings menu: the chooser's options, its title and the pick.
#pragma once
#include <cstdint>

#include "base/text.h"
#include "line/line_state.h"
#include "screen/screen.h"
#include "state/environment.h"

namespace chat3 {

// The chooser's option for a stored speed: 1 keeps the parent's speed, 2 to 5 are 1200 to
// 9600; a speed the chooser does not offer opens on option 1.
int speed_option(uint16_t line_speed);
// The stored speed of an option (0 for option 1); 0 for anything else too.
uint16_t speed_of_option(int option);
// "ﾊﾟｿｺﾝ-ﾓﾃﾞﾑ 通信速度(PORT" + port number from 1 + ")".
Text<40> speed_title(uint16_t port);

// Asks for the speed above the label at (row, col); a pick stores it and restarts the line,
// also when it is the speed already in use. A cancel changes nothing.
void choose_line_speed(Environment& env, LineState& line, Screen& screen, int row, int col);

}  // namespace chat3
