#include "app/adapters_incoming.h"

#include <algorithm>

#include "incoming/assembly.h"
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

void handle_received_line(RunState& rs) {
  Screen s = screen_of(rs);
  if (analyse_received_line(rs.incoming, rs.members, s, line_context(rs)).own_line) rs.input.own_line_awaited = false;
  deliver_analysed_line(rs.incoming, rs.members, rs.windows, rs.files.log, s);
  tell_about_line(rs);
}

void tell_about_line(RunState& rs) {
  const LineAnalysis& a = rs.incoming.line;
  if (!a.has_speaker || !a.show_line || a.own_line) return;
  const LineContext c = line_context(rs);
  if (!c.my_handle.empty() && a.speaker.view() == c.my_handle) return;  // the user's own lines
  if (a.highlighted || mentions_me(a.message_text.view(), c.my_handle, c.aliases))
    notice_line(rs.attention, rs.platform, a.speaker.view(), a.message_text.view());
  update_run_title(rs);
}

void update_run_title(RunState& rs) {
  const int members = std::max(0, rs.members.list.member_count - 2);  // less the two addressing words
  update_title(rs.attention, rs.platform, rs.line.offline || rs.line.loss_told, members);
}

void install_incoming_hooks(RunState& rs) {
  rs.incoming.hooks.line_ended = [](void* context) { handle_received_line(*static_cast<RunState*>(context)); };
  rs.incoming.hooks.context = &rs;
}

}  // namespace chat3
