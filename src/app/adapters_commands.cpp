/*
 * Hands the file view, file sending, help and shell commands the parts of RunState that their own
 * overloads take, so those need not accept it whole. The view's operations are reached through a
 * constant table instead: its entries receive a screen and an opaque context, from which run_of
 * gets the RunState back.
 */
#include "app/adapters_commands.h"

#include "commands/file_view.h"
#include "commands/shell_command.h"
#include "app/run_state.h"
#include "screen/views.h"

namespace chat3 {
namespace {

// F is a template argument, not a captured value, so each instantiation is a plain function that
// fits a table entry.
template <void (*F)(CommandsState&, Screen&)>
void on_view(Screen& screen, void* context) {
  F(run_of(context).commands, screen);
}

// Search passes on a text and close needs more than CommandsState, so neither fits on_view.
constexpr ViewOperations FILE_VIEW = {
    .to_start = on_view<file_to_start>,
    .to_end = on_view<file_to_end>,
    .line_back = on_view<file_line_back>,
    .line_forward = on_view<file_line_forward>,
    .page_back = on_view<file_page_back>,
    .page_forward = on_view<file_page_forward>,
    .search = [](Screen& screen, void* context, std::string_view text) {
      search_file(run_of(context).commands, screen, text);
    },
    .copy_top_line = on_view<copy_file_line>,
    .close = [](Screen& screen, void* context) {
      RunState& rs = run_of(context);
      close_shown_file(rs.commands, rs.files.chooser, rs.disk, screen, rs.keys.key_table, rs.paths.program_dir.view());
    },
};

}  // namespace

void choose_file_function(RunState& rs) {
  Screen screen = screen_of(rs);
  choose_file_function(rs.commands, rs.files.chooser, rs.disk, screen, rs.keys.key_table, rs.paths.program_dir.view());
}

void send_file_function(RunState& rs) {
  Screen screen = screen_of(rs);
  send_file_function(rs.commands, rs.input, rs.incoming, rs.line, screen);
}

void help_function(RunState& rs) {
  Screen screen = screen_of(rs);
  help_function(rs.commands, screen, rs.paths.help_dir.view());
}

void run_shell_command_function(RunState& rs) {
  Screen screen = screen_of(rs);
  run_shell_command_function(rs.commands, rs.files, rs.disk, screen, rs.paths.environment_dir.view());
}

// The table has static storage, so the reference stays valid for the whole run.
const ViewOperations& file_view_operations() { return FILE_VIEW; }

}  // namespace chat3
