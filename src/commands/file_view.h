// The file view over the upper rows of the display area: a text file picked with the file chooser or the help
// file, scrolled, searched and copied from; and sending the shown file to the service.
#pragma once
#include <string_view>

#include "commands/commands_state.h"
#include "screen/chooser.h"
#include "screen/screen.h"

namespace chat3 {

struct DiskState;
struct FileChooserState;
struct IncomingState;
struct InputState;
struct LineState;

constexpr int TEXT_TEST_BYTES = 100;
constexpr int MAX_CONTROL_BYTES = 10;

// More than 10 of the first 100 bytes below 32, TAB, LF, VT, FF and CR not counted: not text.
bool looks_like_text(std::string_view first_bytes);

// 14; the chooser stands where function 14's label puts it.
void choose_file_function(CommandsState& c, FileChooserState& chooser, DiskState& disk, Screen& screen,
                          KeyTableView key_table, std::string_view program_dir);
void send_file_function(CommandsState& c, InputState& input, IncomingState& incoming, LineState& line,
                        Screen& screen);                                                   // 15
void help_function(CommandsState& c, Screen& screen, std::string_view program_dir);       // 29

// The view's operations (16 to 22 while a file is shown); each does nothing with no file shown.
void file_to_start(CommandsState& c, Screen& screen);
void file_to_end(CommandsState& c, Screen& screen);
void file_line_back(CommandsState& c, Screen& screen);
void file_line_forward(CommandsState& c, Screen& screen);
void file_page_back(CommandsState& c, Screen& screen);
void file_page_forward(CommandsState& c, Screen& screen);
void search_file(CommandsState& c, Screen& screen, std::string_view text);
void copy_file_line(CommandsState& c, Screen& screen);
// A view that came from the chooser offers the chooser again.
void close_shown_file(CommandsState& c, FileChooserState& chooser, DiskState& disk, Screen& screen,
                      KeyTableView key_table, std::string_view program_dir);

// A view that shows the end of its file shows the lines the file has gained since, as the
// last rows; a view scrolled back from the end stays. Reads no key.
void follow_file_end(CommandsState& c, Screen& screen);

// After the screen's rows changed: the view from its top line over the rows it has now, its
// edge, and the newest received lines below.
void redraw_file_view(CommandsState& c, Screen& screen);
// The chooser is not offered again; a file view that is open is left and its file closed.
void close_file_view(CommandsState& c, Screen& screen);

}  // namespace chat3
