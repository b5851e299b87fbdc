// Loading and saving CHAT.ENV, and the defaults of a reset block.
#include "base/sjis_literal.h"
#include "disk/whole_file.h"
#include "platform/charset.h"
#include "screen/popups.h"
#include "settings/environment.h"

namespace chat3 {
namespace {

constexpr std::string_view TEXT_RESET = "環境を初期化しました"_sjis;
constexpr std::string_view TEXT_CANNOT_SAVE = "環境が保存できません"_sjis;
constexpr std::string_view DEFAULT_DELIMITERS = "(,) [::] ～<>"_sjis;

std::string environment_file(std::string_view dir) { return std::string(dir) + "CHAT.ENV"; }

// What an existing file holds beyond the block: a longer file keeps it. Nothing when there
// is no such file or it cannot be read.
std::string bytes_after_block(Platform& p, const std::string& path) {
  std::string tail;
  if (!file_exists(p, path)) return tail;
  const int h = open_file(p, path, OpenMode::read);
  if (h < 0) {
    clear_error(p);
    return tail;
  }
  if (seek_file(p, h, ENVIRONMENT_BYTES)) {
    char chunk[4096];
    for (int n; (n = read_bytes(p, h, chunk, sizeof chunk)) > 0;) tail.append(chunk, n);
  }
  close_file(p, h);
  clear_error(p);
  return tail;
}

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

void load_environment(SettingsState& s, Environment& env, Platform& p, std::string_view environment_dir) {
  if (s.environment_loaded) return;
  if (!s.reset_environment) {
    const int h = open_file(p, environment_file(environment_dir), OpenMode::read);
    if (h >= 0) {
      EnvironmentImage image{};
      const bool whole = read_block(p, h, image);
      close_file(p, h);
      if (whole) {
        env = environment_from_image(image);
        s.environment_loaded = true;
        clear_error(p);
        return;
      }
    }
    // Not there or unreadable: not a message of its own; the reset says it.
    clear_error(p);
    s.reset_environment = true;
  }
  env = Environment{};
  s.environment_loaded = true;
}

void apply_defaults(SettingsState& s, Environment& e, Screen& screen, std::string_view program_dir) {
  if (!s.reset_environment) return;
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
  e.port = s.options.port_choice;
  e.selection_file.assign(std::string(program_dir) + "CHAT.SEL");
  e.log_dir.assign(program_dir);
  message_box(screen, TEXT_RESET);
}

void save_environment(SettingsState& s, Screen& screen, std::string_view environment_dir) {
  if (!s.environment_loaded) return;
  s.environment_loaded = false;
  Platform& p = screen.platform;
  // An error left from earlier must not read as a failure of this save.
  clear_error(p);
  const std::string path = environment_file(environment_dir);
  const EnvironmentImage image = environment_image(screen.env);
  std::string bytes(reinterpret_cast<const char*>(image.data()), image.size());
  bytes += bytes_after_block(p, path);
  // A full disk or a failing write must not cost the settings of earlier runs.
  if (replace_file_whole(p, path, bytes)) return;
  std::string host;
  if (!host_path_of(p, path, host)) host = path;
  const std::string system = system_error_text(p);
  s.settings_failure = settings_failure_line(TEXT_CANNOT_SAVE, host, system.empty() ? pending_error(p) : system);
  clear_error(p);
  message_box(screen, TEXT_CANNOT_SAVE);
}

std::string shown_host_path(std::string_view host_path) {
  // Host names come in the host's charset; what goes to the terminal is Shift-JIS.
  const std::string path = looks_like_utf8(host_path) ? utf8_to_sjis(host_path) : std::string(host_path);
  std::string shown;
  for (const char c : path) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || b == 0x7F) {
      shown += '^';
      shown += static_cast<char>(b ^ 0x40);
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string settings_failure_line(std::string_view what, std::string_view host_path, std::string_view reason) {
  std::string line(what);
  line += ": " + shown_host_path(host_path);
  if (!reason.empty()) {
    line += ": ";
    line += reason;
  }
  return line;
}

void report_settings_failure_on_stderr(const SettingsState& s, Platform& p) {
  if (s.settings_failure.empty()) return;
  write_stderr(p, "chat3: " + s.settings_failure + "\n");
}

}  // namespace chat3
