#include "files/prompts.h"

#include <string>

#include "base/sjis_literal.h"
#include "disk/paths.h"
#include "files/path_text.h"
#include "screen/line_editor.h"
#include "screen/popups.h"

namespace chat3 {
namespace {

constexpr std::string_view NO_FILE = "ファイルが有りません"_sjis;
constexpr std::string_view PATH_ALLOWED = "　（パス名を付けてもよい）"_sjis;

constexpr std::string_view OUTSIDE_EVERY_DRIVE = "どのドライブにも入っていないパスです"_sjis;

constexpr int WINDOW_ROW = 21, WINDOW_COL = 9, WINDOW_HEIGHT = 3, WINDOW_WIDTH = 67;
constexpr int FIELD_COLUMNS = 64;
constexpr size_t MAX_DIRECTORY_BYTES = 63;

// The rows under the prompt window and the FEP, put back however the dialog ends.
struct PromptWindow {
  Screen& s;
  PromptWindow(Screen& screen, std::string_view title) : s(screen) {
    fep_off_if_enabled(s);
    save_rows(s, WINDOW_ROW, WINDOW_HEIGHT);
    draw_list_frame(s, WINDOW_ROW, WINDOW_COL, WINDOW_HEIGHT, WINDOW_WIDTH, title);
  }
  ~PromptWindow() {
    restore_rows(s);
    fep_on_if_enabled(s);
  }
  PromptWindow(const PromptWindow&) = delete;
  PromptWindow& operator=(const PromptWindow&) = delete;
};

// One showing of the prompt window, starting from `text`; false on Escape.
bool ask(Screen& s, std::string_view title, Text<80>& text) {
  PromptWindow window(s, title);
  s.state.editor.field_text = text;
  at(s.platform, WINDOW_ROW + 1, WINDOW_COL + 1);
  const bool entered = edit_field(s, FIELD_COLUMNS);
  text = s.state.editor.field_text;
  const ServingHooks& h = s.state.hooks;
  return entered && !(h.quit_requested && h.quit_requested(h.context));
}

char drive_letter_of(std::string_view path) { return path.size() >= 2 && path[1] == ':' ? path[0] : 0; }

// What was typed, a host path taken as the DOS path of its drive; false after telling why
// the path cannot be used.
bool as_dos_path(Screen& s, const Text<80>& typed, Text<80>& dos_path) {
  if (!is_host_path(typed.view())) {
    dos_path = typed;
    return true;
  }
  std::string dos;
  switch (dos_path_of_host_text(s.platform, typed.view(), current_host_directory(s.platform), dos)) {
    case HostPathMapping::mapped:
      if (dos_path.assign(dos)) return true;
      break;
    case HostPathMapping::outside_every_drive: message_box(s, OUTSIDE_EVERY_DRIVE); return false;
    case HostPathMapping::unusable: break;
  }
  message_box(s, BAD_PATH_TEXT);
  return false;
}

}  // namespace

PathAnswer path_prompt(DiskState& d, Screen& s, std::string_view title, std::string_view current) {
  Text<80> typed(current);
  for (;;) {
    if (!ask(s, title, typed)) return {};
    Text<80> dos;
    if (!as_dos_path(s, typed, dos)) continue;
    const Text<80> path = completed_directory(dos);
    if (path.empty()) return {path, true};
    const bool valid = path.size() <= MAX_DIRECTORY_BYTES && path_readable(d, s.platform, path);
    clear_error(s.platform);
    if (valid) return {path, true};
    message_box(s, BAD_PATH_TEXT);
  }
}

PathAnswer file_prompt(DiskState& d, Screen& s, std::string_view title, std::string_view current,
                       std::string_view extension) {
  const std::string window_title = std::string(title) + std::string(PATH_ALLOWED);
  Text<80> typed(current);
  for (;;) {
    if (!ask(s, window_title, typed)) return {};
    if (typed.empty()) continue;
    Text<80> dos;
    if (!as_dos_path(s, typed, dos)) continue;
    const Text<80> path = with_default_extension(dos, extension);
    if (drive_status(d, s.platform, drive_letter_of(path)) > DRIVE_WRITE_PROTECTED) {
      report_pending_error(s);
      continue;
    }
    FindEntry entry;
    const bool found = find_first(s.platform, path, FIND_LONG_NAMES, entry);
    clear_error(s.platform);
    if (found) return {path, true};
    message_box(s, NO_FILE);
  }
}

}  // namespace chat3
