/*
 * Joins the analysis of incoming lines to the rest of the run. The line-ended hook calls
 * handle_received_line, which analyses the line, delivers it and then tells the user through
 * notice and title; serve_prompt deals with a line that has not ended yet. Both analyse with a
 * LineContext gathered afresh from the run, and they share echo_at_line_end, which the first sets
 * and the second compares with.
 */
#include "app/adapters_incoming.h"

#include <algorithm>

#include "incoming/assembly.h"
#include "screen/line_editor.h"
#include "app/run_state.h"

namespace chat3 {

LineContext line_context(const RunState& rs) {
  const Environment& env = rs.env;
  const IncomingState& in = rs.incoming;
  LineContext c;
  c.pattern = env.current_pattern.view();
  c.last_sent_line = rs.input.last_sent_line.view();
  c.own_line_awaited = rs.input.own_line_awaited;
  c.my_handle = in.my_handle.view();
  c.aliases = std::span<const SpeakerField>(in.alias_list.data(), static_cast<size_t>(in.alias_count));
  c.highlights = rs.members.highlight_list;
  c.log_mode = env.log_mode;
  c.show_commands = env.show_commands;
  c.bell_mode = env.bell_mode;
  c.auto_assign = env.auto_assign;
  c.highlight_mentions = env.highlight_mentions;
  c.offline = rs.line.offline;
  return c;
}

void serve_prompt(RunState& rs) {
  IncomingState& in = rs.incoming;
  Screen s = screen_of(rs);
  if (prompt_due_ms(in) >= 0 && line_is_prompt(in, now_ms(rs.platform))) {
    const LineAnalysis a = analyse_line(in.incoming_line.view(), line_context(rs));
    show_prompt(in, rs.windows, s, colour_attribute(a.colour_class));
  }
  // An echo already on when the last line ended does not count; only a switch since then does.
  const bool asked = rs.platform.line.codec.telnet.service_echo && !in.echo_at_line_end;
  const bool password = in.line_prompted && (asked || reads_like_password(in.incoming_line.view()));
  // Set on each pass in input line mode, so the mask also comes off once the prompt is gone.
  if (rs.screen.keyboard_mode == KeyboardMode::input_line) set_input_mask(s, password);
}

void handle_received_line(RunState& rs) {
  rs.incoming.echo_at_line_end = rs.platform.line.codec.telnet.service_echo;
  Screen s = screen_of(rs);
  if (analyse_received_line(rs.incoming, rs.members, s, line_context(rs)).own_line) rs.input.own_line_awaited = false;
  deliver_analysed_line(rs.incoming, rs.members, rs.windows, rs.files.log, s);
  tell_about_line(rs);
}

void tell_about_line(RunState& rs) {
  const LineAnalysis& a = rs.incoming.line;
  if (!a.has_speaker || !a.show_line || a.users_own) return;
  if (a.highlighted || a.names_user)
    notice_line(rs.attention, rs.platform, a.speaker.view(), a.message_text.view());
  update_run_title(rs);
}

void update_run_title(RunState& rs) {
  // With 5 entries the title gets 3; with 1 the floor gives 0 instead of -1.
  const int members = std::max(0, rs.members.list.member_count - 2);  // less the two addressing words
  update_title(rs.attention, rs.platform, rs.line.offline || rs.line.loss_told, members);
}

void install_incoming_hooks(RunState& rs) {
  rs.incoming.hooks.line_ended = [](void* context) { handle_received_line(run_of(context)); };
  // The hook keeps a bare pointer, so rs must stay in place while lines arrive.
  rs.incoming.hooks.context = &rs;
}

}  // namespace chat3
