// The file view over rows 1 to 14: a text file picked with the file chooser or the help
// file, scrolled, searched and copied from; and sending the shown file to the service.
#pragma once
#include <string_view>

namespace chat3 {

struct RunState;
struct ViewOperations;

constexpr int TEXT_TEST_BYTES = 100;
constexpr int MAX_CONTROL_BYTES = 10;

// More than 10 of the first 100 bytes below 32, TAB, LF, VT, FF and CR not counted: not text.
bool looks_like_text(std::string_view first_bytes);

// The view's operations for the view table (16 to 22 while a file is shown).
const ViewOperations& file_view_operations();

void choose_file_function(RunState& rs);  // 14
void send_file_function(RunState& rs);    // 15
void help_function(RunState& rs);         // 29

// The chooser is not offered again; a file view that is open is left and its file closed.
void close_file_view(RunState& rs);

}  // namespace chat3
