// Loading and saving CHAT.ENV, and the defaults of a reset block.
#include "screen/popups.h"
#include "settings/environment.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr std::string_view TEXT_RESET =
    "\x8A\xC2\x8B\xAB\x82\xF0\x8F\x89\x8A\xFA\x89\xBB\x82\xB5\x82\xDC\x82\xB5\x82\xBD";  // 環境を初期化しました
constexpr std::string_view TEXT_CANNOT_SAVE =
    "\x8A\xC2\x8B\xAB\x82\xAA\x95\xDB\x91\xB6\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";  // 環境が保存できません
constexpr std::string_view DEFAULT_DELIMITERS = "(,) [::] \x81`<>";  // (,) [::] ～<>

std::string environment_file(const RunState& rs) { return rs.environment_dir.str() + "CHAT.ENV"; }

// The whole block, or false. A file shorter than the block counts as unreadable: a cut-off
// file would otherwise leave the settings after the cut at zero instead of their defaults.
bool read_block(Platform& p, int h, EnvironmentImage& image) {
  int got = 0;
  while (got < ENVIRONMENT_BYTES) {
    const int n = read_bytes(p, h, image.data() + got, ENVIRONMENT_BYTES - got);
    if (n <= 0) return false;
    got += n;
  }
  return true;
}

}  // namespace

void load_environment(RunState& rs) {
  if (rs.environment_loaded) return;
  Platform& p = rs.platform;
  if (!rs.reset_environment) {
    const int h = open_file(p, environment_file(rs), OpenMode::read);
    if (h >= 0) {
      EnvironmentImage image{};
      const bool whole = read_block(p, h, image);
      close_file(p, h);
      if (whole) {
        rs.env = environment_from_image(image);
        rs.environment_loaded = true;
        clear_error(p);
        return;
      }
    }
    // Not there or unreadable: not a message of its own; the reset says it.
    clear_error(p);
    rs.reset_environment = true;
  }
  rs.env = Environment{};
  rs.environment_loaded = true;
}

void apply_defaults(RunState& rs) {
  if (!rs.reset_environment) return;
  Environment& e = rs.env;
  e.add_honorific = 1;
  e.echo_mode = 1;
  e.show_commands = 1;
  e.highlight_mentions = 1;
  e.auto_assign = 1;
  e.log_mode = 2;
  e.bell_mode = 2;
  e.time_mode = 3;
  e.backlog_lines = 200;
  e.delimiter_index = 2;
  e.delimiter_list.assign(DEFAULT_DELIMITERS);
  e.port = rs.options.port_choice;
  e.selection_file.assign(rs.program_dir.str() + "CHAT.SEL");
  e.log_dir.assign(rs.program_dir.view());
  message_box(rs, TEXT_RESET);
}

void save_environment(RunState& rs) {
  if (!rs.environment_loaded) return;
  rs.environment_loaded = false;
  Platform& p = rs.platform;
  // An error left from earlier must not read as a failure of this save.
  clear_error(p);
  const std::string path = environment_file(rs);
  int h = open_file(p, path, OpenMode::update);
  if (h < 0) {
    clear_error(p);
    h = open_file(p, path, OpenMode::write);
  }
  if (h < 0) {
    message_box(rs, TEXT_CANNOT_SAVE);
    return;
  }
  const EnvironmentImage image = environment_image(rs.env);
  write_text(p, h, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  if (error_pending(p)) {
    close_file(p, h);
    message_box(rs, TEXT_CANNOT_SAVE);
    return;
  }
  close_file(p, h);
  if (error_pending(p)) message_box(rs, TEXT_CANNOT_SAVE);
}

}  // namespace chat3
