// The command line: usage text, options, and their values written into the settings.
#include "app/command_line.h"

#include <algorithm>
#include <array>

#include "app/program.h"
#include "base/text_scan.h"
#include "disk/paths.h"
#include "incoming/assembly.h"
#include "platform/charset.h"
#include "screen/popups.h"
#include "state/run_state.h"

namespace chat3 {
namespace {

constexpr std::string_view USAGE_LINES[] = {
    "/I n\x81@\x81@\x81@\x81@\x81@\x8F\x89\x8A\xFA\x89\xBB n \x82\xCD\x83|\x81[\x83g\x94\xD4\x8D\x86 1\x81`2",  // /I n　　　　　初期化 n はポート番号 1～2
    "/E \xCA\xDF\xBD\x96\xBC\x81@\x81@\x81@\x8A\xC2\x8B\xAB\x83t\x83@\x83" "C\x83\x8B(CHAT.ENV)\x83p\x83X\x8Ew\x92\xE8",  // /E ﾊﾟｽ名　　　環境ファイル(CHAT.ENV)パス指定
    "/C\x81@\x81@\x81@\x81@\x81@\x81@\x83J\x83\x89\x81[\x95\\\x8E\xA6\x90\xD8\x82\xE8\x8A\xB7\x82\xA6",  // /C　　　　　　カラー表示切り換え
    "/M\x81@\x81@\x81@\x81@\x81@\x81@\x83\x82\x83m\x83N\x83\x8D\x95\\\x8E\xA6\x90\xD8\x82\xE8\x8A\xB7\x82\xA6",  // /M　　　　　　モノクロ表示切り換え
    "/K1 \x81@\x81@\x81@\x81@\x81@\x82" "e\x82" "d\x82o\x83R\x83\x93\x83g\x83\x8D\x81[\x83\x8B\x89\xC2",  // /K1 　　　　　ＦＥＰコントロール可
    "/K0 \x81@\x81@\x81@\x81@\x81@\x93\xAF\x81" "E\x97}\x8E~",  // /K0 　　　　　同・抑止
    "/A1 \x81@\x81@\x81@\x81@\x81@" "A\x81`T \x82\xC5\x83" "E\x83" "C\x83\x93\x83h\x8D\x80\x96\xDA\x91I\x91\xF0\x89\xC2",  // /A1 　　　　　A～T でウインド項目選択可
    "/A0 \x81@\x81@\x81@\x81@\x81@\x93\xAF\x81" "E\x97}\x8E~",  // /A0 　　　　　同・抑止
    "/T3 \x81@\x81@\x81@\x81@\x81@\x8Co\x89\xDF\x8E\x9E\x8A\xD4\x95\\\x8E\xA6\x81" "A\x8E\x9E\x8D\x8F\x8BL\x98^",  // /T3 　　　　　経過時間表示、時刻記録
    "/T2 \x81@\x81@\x81@\x81@\x81@\x8Co\x89\xDF\x8E\x9E\x8A\xD4\x95\\\x8E\xA6",  // /T2 　　　　　経過時間表示
    "/T1 \x81@\x81@\x81@\x81@\x81@\x8E\x9E\x8D\x8F\x8BL\x98^",  // /T1 　　　　　時刻記録
    "/T0 \x81@\x81@\x81@\x81@\x81@\x82\xC7\x82\xBF\x82\xE7\x82\xE0\x82\xB5\x82\xC8\x82\xA2",  // /T0 　　　　　どちらもしない
    "/B0 \x81@\x81@\x81@\x81@\x81@\x83o\x83" "b\x83N\x83\x8D\x83O\x8Ds\x90\x94(\x8D\xC5\x91\xE5" "799)",  // /B0 　　　　　バックログ行数(最大799)
};

constexpr std::string_view TEXT_BAD_PARAMETER =
    "\x81" "F\x83p\x83\x89\x83\x81\x81[\x83^\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82\xB7\x81" "B";  // ：パラメータが異常です。
constexpr std::string_view TEXT_NO_ENV_PATH = "\x8A\xC2\x8B\xAB\x83p\x83X\x82\xAA\x97L\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // 環境パスが有りません
constexpr std::string_view TEXT_ENV_PATH_READ_ONLY =
    "\x8A\xC2\x8B\xAB\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x83p\x83X\x82\xAA\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x8B\xD6\x8E~"
    "\x82\xC5\x82\xB7\x81" "B";  // 環境ファイルのパスが書き込み禁止です。

constexpr std::string_view CR_LF = "\r\n";

// The tail as the parser sees it: a tail over 80 bytes is not taken at all.
std::string_view taken_tail(const RunState& rs) {
  const std::string_view tail = rs.command_tail.view();
  return tail.size() > COMMAND_TAIL_MAX ? std::string_view{} : tail;
}

std::string_view trim_leading_blanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_blank_code(char_at(s, i))) i += char_bytes(s, i);
  return s.substr(i);
}

// Blank-delimited words of the tail, one at a time.
struct Tokens {
  std::string_view rest;
  bool next(std::string_view& token) {
    rest = trim_leading_blanks(rest);
    if (rest.empty()) return false;
    size_t i = 0;
    while (i < rest.size() && !is_blank_code(char_at(rest, i))) i += char_bytes(rest, i);
    token = rest.substr(0, i);
    rest = rest.substr(i);
    return true;
  }
};

// Bytes of the first n characters.
size_t prefix_bytes(std::string_view s, int n) {
  size_t i = 0;
  for (int k = 0; k < n && i < s.size(); ++k) i += char_bytes(s, i);
  return std::min(i, s.size());
}

[[noreturn]] void bad_parameter(RunState& rs, std::string_view shown) {
  fatal_error(std::string(shown) + std::string(TEXT_BAD_PARAMETER));
}

// A decimal number in [low, high], or -1. Leading zeros are allowed; the value stops growing
// once it is past high, so no length of digits overflows.
long number_in(std::string_view text, long low, long high) {
  if (text.empty()) return -1;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    if (n <= high) n = n * 10 + (c - '0');
  }
  return (n < low || n > high) ? -1 : n;
}

// A directory written as the host writes it ("/tmp/x", "~/chat", ".", "../env"); a DOS path
// has a drive part or uses "\" alone. A "/" is never a trail byte.
bool is_host_path(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return false;
  return path == "." || path == ".." || path == "~" || path.find('/') != std::string_view::npos;
}

// The DOS path of the drive that holds a host directory, as the start-up finds the working
// directory's; false when no drive holds it.
bool dos_directory_of_host(RunState& rs, std::string_view path, std::string& dos) {
  Machine& m = *rs.platform.machine;
  std::string host = sjis_to_utf8(path);  // the arguments came from the host's charset
  if (host == "~" || host.rfind("~/", 0) == 0) {
    std::string home;
    if (!m.getenv("HOME", home) || home.empty()) return false;
    host = home + host.substr(1);
  } else if (host.front() != '/') {
    host = m.working_directory() + "/" + host;
  }
  return dos_path_of(rs.platform, host, dos);
}

// Where the pattern option starts: the first "/H", else the first "/h", that is not inside
// the argument of "/E". A host path such as /home/user/chat holds "/h" and must stay a path.
size_t pattern_option_at(std::string_view tail) {
  struct Range {
    size_t from, to;
  };
  std::array<Range, COMMAND_TAIL_MAX> paths{};
  size_t path_count = 0;
  Tokens tokens{tail};
  std::string_view token;
  while (tokens.next(token) && path_count < paths.size()) {
    if (token.size() < 2 || token[0] != '/' || (token[1] != 'E' && token[1] != 'e')) continue;
    std::string_view argument = token.substr(2);
    if (argument.empty() && !tokens.next(argument)) break;
    const size_t from = static_cast<size_t>(argument.data() - tail.data());
    paths[path_count++] = {from, from + argument.size()};
  }
  auto in_path = [&](size_t at) {
    for (size_t i = 0; i < path_count; ++i)
      if (at >= paths[i].from && at < paths[i].to) return true;
    return false;
  };
  for (std::string_view name : {"/H", "/h"}) {
    for (size_t at = find_text(tail, name); at != std::string_view::npos; at = find_text(tail, name, at + 1))
      if (!in_path(at)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string usage_text() {
  std::string out;
  for (std::string_view line : USAGE_LINES) {
    out += CR_LF;
    out += line;
  }
  out += CR_LF;
  return out;
}

bool usage_asked(std::string_view command_tail) {
  if (command_tail.size() > COMMAND_TAIL_MAX) return false;
  return ends_with_char(trim_leading_blanks(command_tail), '?');
}

bool show_usage_if_asked(RunState& rs) {
  if (!usage_asked(rs.command_tail.view())) return false;
  write_stdout(rs.platform, usage_text());
  return true;
}

void parse_command_line(RunState& rs) {
  CommandOptions& o = rs.options;
  rs.reset_environment = false;
  o.colour_choice = o.letter_keys_option = o.fep_option = o.time_option = 0;
  rs.environment_dir = rs.program_dir;

  std::string_view tail = taken_tail(rs);
  const size_t at = pattern_option_at(tail);
  o.extra_pattern.clear();
  if (at != std::string_view::npos) {
    std::string_view pattern = trim_blank_ends(tail.substr(at + 2));
    tail = tail.substr(0, at);
    if (pattern.size() >= 2 && pattern.front() == '"' && pattern.back() == '"')
      pattern = trim_leading_blanks(pattern.substr(1, pattern.size() - 2));
    if (!pattern.empty() && !parse_pattern_list(rs.incoming, pattern)) bad_parameter(rs, pattern);
    o.extra_pattern.assign(pattern);
  }

  Tokens tokens{tail};
  std::string_view raw;
  while (tokens.next(raw)) {
    const std::string token = upper_ascii(raw);
    const size_t name_bytes = prefix_bytes(token, 2);
    const std::string name = token.substr(0, name_bytes);
    const std::string attached = token.substr(name_bytes);
    // An option's argument as written: attached, or else the next word.
    auto raw_argument = [&]() -> std::string_view {
      if (!attached.empty()) return raw.substr(name_bytes);
      std::string_view next;
      return tokens.next(next) ? next : std::string_view{};
    };
    auto argument = [&]() -> std::string { return upper_ascii(raw_argument()); };
    auto number = [&](long low, long high) -> uint16_t {
      const std::string arg = argument();
      const long n = number_in(arg, low, high);
      if (n < 0) bad_parameter(rs, name + arg);
      return static_cast<uint16_t>(n);
    };

    if (name == "/I") {
      const uint16_t n = number(1, 2);
      rs.reset_environment = true;
      o.port_choice = static_cast<uint16_t>(n - 1);
    } else if (name == "/E") {
      const std::string_view written = raw_argument();
      if (written.empty()) bad_parameter(rs, TEXT_NO_ENV_PATH);
      std::string path = upper_ascii(written);
      if (is_host_path(written) && !dos_directory_of_host(rs, written, path)) fatal_error(TEXT_ENV_PATH_READ_ONLY);
      if (!ends_with_char(path, '\\') && !ends_with_char(path, ':')) path += '\\';
      if (!rs.environment_dir.assign(path)) bad_parameter(rs, name + path);
    } else if (name == "/F") {
      rs.offline = true;
    } else if (name == "/A") {
      o.letter_keys_option = static_cast<uint16_t>(number(0, 1) + 1);
    } else if (name == "/K") {
      o.fep_option = static_cast<uint16_t>(number(0, 1) + 1);
    } else if (name == "/T") {
      o.time_option = static_cast<uint16_t>(number(0, 3) + 1);
    } else if (name == "/B") {
      o.backlog_option = static_cast<uint16_t>(number(0, 799) + 1);
    } else if (name == "/C" || name == "/M") {
      if (!attached.empty()) bad_parameter(rs, token);
      o.colour_choice = name == "/C" ? 1 : 2;
    } else {
      bad_parameter(rs, token);
    }
  }

  if (!path_writable(rs, rs.environment_dir.view())) fatal_error(TEXT_ENV_PATH_READ_ONLY);
  clear_error(rs.platform);
}

void apply_command_line(RunState& rs) {
  const CommandOptions& o = rs.options;
  Environment& env = rs.env;
  if (o.colour_choice != 0) env.monochrome = static_cast<uint16_t>(o.colour_choice - 1);
  if (o.fep_option != 0) env.fep_control = static_cast<uint16_t>(o.fep_option - 1);
  if (o.letter_keys_option != 0) env.letter_keys = static_cast<uint16_t>(o.letter_keys_option - 1);
  if (o.time_option != 0) env.time_mode = static_cast<uint16_t>(o.time_option - 1);
  if (o.backlog_option != 0) env.backlog_lines = static_cast<uint16_t>(std::max(o.backlog_option - 1, 25));
}

void append_extra_pattern(RunState& rs) {
  const std::string_view pattern = rs.options.extra_pattern.view();
  if (pattern.empty()) return;
  rs.env.delimiter_list.append(" ");
  rs.env.delimiter_list.append(pattern);
}

}  // namespace chat3
