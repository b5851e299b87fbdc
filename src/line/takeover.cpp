#include "line/takeover.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "base/visible_text.h"
#include "line/connect.h"
#include "platform/charset.h"
#include "screen/geometry.h"
#include "screen/labels.h"
#include "screen/popups.h"

namespace chat3 {
namespace {

constexpr const char* PORT_WORD = "通信ポート"_sjis;
constexpr const char* CANNOT_OPEN = "がオープンできません"_sjis;
constexpr const char* LINE_LOST = "回線が切断されました"_sjis;

constexpr const char* NO_SUCH_DEVICE = " という装置がありません"_sjis;
constexpr const char* NO_PERMISSION = " を使う権限がありません"_sjis;
constexpr const char* JOIN_GROUP = "（グループ "_sjis;
constexpr const char* JOIN_GROUP_END = " に入ってください）"_sjis;
constexpr const char* HELD = " は他のプログラムが使用中です"_sjis;
constexpr const char* PID_OPEN = "（PID "_sjis;
constexpr const char* CLOSE_PAREN = "）"_sjis;
constexpr const char* NOT_A_TERMINAL = " は端末装置（tty）ではありません"_sjis;
constexpr const char* CANNOT_OPEN_BECAUSE = " をオープンできません（"_sjis;
constexpr const char* ERROR_WORD = "エラー "_sjis;
constexpr const char* NOT_OPEN = " は開いている記述子ではありません"_sjis;
constexpr const char* NOT_A_NUMBER = " は記述子の番号ではありません"_sjis;
constexpr const char* OWN_TERMINAL = " は chat3 自身の端末です"_sjis;
constexpr const char* EXIT_CODE_OPEN = "（終了コード "_sjis;
constexpr const char* SIGNAL_OPEN = "（シグナル "_sjis;
constexpr const char* SIGNAL_CLOSE = " で終了）"_sjis;

constexpr std::string_view UNKNOWN_CHARSET = "：知らない文字コードです（Shift-JIS で続けます）"_sjis;
constexpr size_t CHARSET_SHOWN_MAX = 24;

// Bottom right of the label row, the two columns no label uses.
constexpr int SIGN_COLUMN = 79;
constexpr uint8_t SIGN_ATTR = 0x4F;     // bright white on red
constexpr const char* SIGN = "断"_sjis;
constexpr char NO_SIGN[] = "  ";

// Host names (paths, groups) come in the host's charset, and may hold anything.
std::string host_text(std::string_view s) {
  return visible_text(looks_like_utf8(s) ? utf8_to_sjis(s) : std::string(s));
}

std::string reason_for(const LineOpenFailure& f, std::string_view device) {
  std::string t(device);
  if (f.refusal == LineRefusal::own_terminal) return t + OWN_TERMINAL;
  if (f.refusal == LineRefusal::not_a_number) return t + NOT_A_NUMBER;
  switch (f.error) {
    case ENOENT: case ENODEV: case ENXIO:
      t += NO_SUCH_DEVICE;
      break;
    case EACCES: case EPERM:
      t += NO_PERMISSION;
      if (!f.group.empty()) t += JOIN_GROUP + host_text(f.group) + JOIN_GROUP_END;
      break;
    case EBUSY: case EAGAIN:
      t += HELD;
      if (f.holder_pid > 0) t += PID_OPEN + std::to_string(f.holder_pid) + CLOSE_PAREN;
      break;
    case ENOTTY:
      t += NOT_A_TERMINAL;
      break;
    case EBADF:
      t += NOT_OPEN;
      break;
    default:
      t += CANNOT_OPEN_BECAUSE;
      t += f.system_text.empty() ? ERROR_WORD + std::to_string(f.error) : host_text(f.system_text);
      t += CLOSE_PAREN;
      break;
  }
  return t;
}

std::string port_message(Screen& screen) {
  Platform& p = screen.platform;
  std::string text = PORT_WORD;
  wide_digits(p, true);
  text += number_text(p, screen.env.port + 1);
  wide_digits(p, false);
  text += CANNOT_OPEN;
  return text;
}

void draw_offline_sign(Platform& p, bool on) {
  const auto [row, col] = cursor(p);
  const uint8_t attr = current_attribute(p);
  at(p, label_row(p), SIGN_COLUMN);
  set_attribute(p, on ? SIGN_ATTR : NORMAL_ATTR);
  put_text(p, on ? SIGN : NO_SIGN);
  set_attribute(p, attr);
  at(p, row, col);
}

void show_offline_sign(LineState& line, Platform& p, bool on) {
  if (line.offline_sign == on) return;
  line.offline_sign = on;
  draw_offline_sign(p, on);
}

void report_open_failure(LineState& line, Screen& screen) {
  const std::string port = port_message(screen);
  message_box(screen, port);
  const LineOpenFailure& f = open_failure(screen.platform);
  if (f.error == 0) {
    line.failure_reason.assign(port);
    return;
  }
  message_box(screen, open_failure_box_text(f));
  line.failure_reason.assign(leading_chars(open_failure_text(f), decltype(line.failure_reason)::capacity));
}

// Said once a run: a misspelt charset would otherwise garble every line without a word.
void tell_unknown_charset(LineState& line, Screen& screen) {
  std::string value;
  if (line.charset_told || !line_charset_unknown(screen.platform, value)) return;
  line.charset_told = true;
  const std::string shown = host_text(value);
  message_box(screen, "CHAT_LINE_CHARSET=" + std::string(leading_chars(shown, CHARSET_SHOWN_MAX)) +
                          std::string(UNKNOWN_CHARSET));
}

}  // namespace

void start_line(LineState& line, Screen& screen) {
  Platform& p = screen.platform;
  const Environment& env = screen.env;
  line.line_open = true;
  line.loss_told = false;
  // A port that would not open is tried again; offline from the start ("/F") it is not
  // touched at all.
  if (line.port_failed) line.offline = line.port_failed = false;
  if (!line.offline) tell_unknown_charset(line, screen);
  if (!line.owns_line || line.offline) return;
  set_defaults(p);
  set_port(p, env.port);
  if (env.line_speed == 0)
    keep_line_parameters(p, true);
  else
    set_speed(p, env.line_speed);
  set_terminator(p, 13);
  open_line(p);
  wait_for_connection(line, screen);
  if (open_failed(p)) {
    report_open_failure(line, screen);
    report_connect_failure(line, screen);
    line.offline = line.port_failed = true;
    show_offline_sign(line, p, true);
    return;
  }
  line.failure_reason.clear();
  show_offline_sign(line, p, false);
}

void stop_line(LineState& line, Platform& p) {
  if (!line.line_open) return;
  if (line.owns_line) {
    close_line(p);
    restore_uart(p);
  }
  keep_line_parameters(p, false);
  line.line_open = false;
}

bool line_lost(const LineState& line, const Platform& p) { return line.line_open && !line.offline && line_dead(p); }

bool notice_line_loss(LineState& line, Screen& screen) {
  if (line.loss_told || !line_lost(line, screen.platform)) return false;
  line.loss_told = true;
  tell_line_lost(line, screen);
  return true;
}

void tell_line_lost(LineState& line, Screen& screen) {
  message_box(screen, LINE_LOST);
  show_offline_sign(line, screen.platform, true);
  const LineExit how = command_exit(screen.platform);
  if (how.known) message_box(screen, command_exit_text(screen.platform.line.address, how));
}

std::string command_exit_text(const LineAddress& address, const LineExit& how) {
  const std::string words = (how.signalled ? SIGNAL_OPEN : EXIT_CODE_OPEN) + std::to_string(how.code) +
                            (how.signalled ? SIGNAL_CLOSE : CLOSE_PAREN);
  // The command is the user's own setting, yet may hold anything.
  const std::string command = host_text(address.command);
  const size_t room = BOX_TEXT_MAX - std::min(BOX_TEXT_MAX, words.size());
  return std::string(leading_chars(command, room)) + words;
}

std::string open_failure_text(const LineOpenFailure& f) { return reason_for(f, host_text(f.device)); }

std::string open_failure_box_text(const LineOpenFailure& f) {
  const std::string whole = open_failure_text(f);
  if (whole.size() <= BOX_TEXT_MAX) return whole;
  const size_t slash = f.device.rfind('/');
  const std::string last_name = slash == std::string::npos ? f.device : f.device.substr(slash + 1);
  const std::string shorter = reason_for(f, host_text(last_name));
  return std::string(leading_chars(shorter, BOX_TEXT_MAX));
}

void redraw_offline_sign(const LineState& line, Platform& p) {
  if (line.offline_sign) draw_offline_sign(p, true);
}

void report_open_failure_on_stderr(const LineState& line, Platform& p) {
  if (line.failure_reason.empty()) return;
  write_stderr(p, "chat3: " + visible_text(line.failure_reason.view()) + "\n");
}

}  // namespace chat3
