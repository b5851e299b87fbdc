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
#include "screen/forwarding.h"
#include "settings/environment.h"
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

// What --help adds after the usage lines.
constexpr std::string_view HELP_LINES[] = {
    "/F                      \x89\xF1\x90\xFC\x82\xF0\x8Eg\x82\xED\x82\xC8\x82\xA2 (\x93\xFC\x97\xCD\x82\xB5\x82\xBD\x8Ds\x82\xAA\x82\xBB\x82\xCC\x82\xDC\x82\xDC\x95\xD4\x82\xE9)",  // /F                      回線を使わない (入力した行がそのまま返る)
    "/H \xCA\xDF\xC0\xB0\xDD                \x94\xAD\x8C\xBE\x8E\xD2\x82\xCC\x8B\xE6\x90\xD8\x82\xE8\x83p\x83^\x81[\x83\x93\x82\xF0\x91\xAB\x82\xB7 (\x8Ds\x82\xCC\x8D\xC5\x8C\xE3\x82\xC9\x92u\x82\xAD)",  // /H ﾊﾟﾀｰﾝ                発言者の区切りパターンを足す (行の最後に置く)
    "chat3 --help, -h        \x82\xB1\x82\xCC\x90\xE0\x96\xBE",  // chat3 --help, -h        この説明
    "chat3 --version         \x94\xC5\x90\x94",  // chat3 --version         版数
    "\x8A\xC2\x8B\xAB\x95\xCF\x90\x94:",  // 環境変数:
    "  CHAT_PORT1, CHAT_PORT2  \x83|\x81[\x83g\x82P\x81" "E\x82Q\x82\xCC\x91\x95\x92u (\x8A\xF9\x92\xE8 /dev/ttyS0, /dev/ttyS1)",  //   CHAT_PORT1, CHAT_PORT2  ポート１・２の装置 (既定 /dev/ttyS0, /dev/ttyS1)
    "                          \x82\xDC\x82\xBD\x82\xCD tcp:\x83z\x83X\x83g:\x83|\x81[\x83g, telnet:\x83z\x83X\x83g:\x83|\x81[\x83g",  //                           または tcp:ホスト:ポート, telnet:ホスト:ポート
    "  CHAT_LINE_CHARSET       \x89\xF1\x90\xFC\x82\xCC\x95\xB6\x8E\x9A\x83R\x81[\x83h (\x8A\xF9\x92\xE8 Shift-JIS\x81" "AUTF-8 \x82\xE0\x89\xC2)",  //   CHAT_LINE_CHARSET       回線の文字コード (既定 Shift-JIS、UTF-8 も可)
    "  CHAT_LINE_FD            \x90" "e\x83\\\x83t\x83g\x82\xAA\x93n\x82\xB5\x82\xBD\x89\xF1\x90\xFC\x82\xCC\x8BL\x8Fq\x8Eq\x94\xD4\x8D\x86",  //   CHAT_LINE_FD            親ソフトが渡した回線の記述子番号
    "  CHAT_DRIVES             \x83h\x83\x89\x83" "C\x83u (\x97\xE1 A=/media/floppy,D=/srv/chat:ro)",  //   CHAT_DRIVES             ドライブ (例 A=/media/floppy,D=/srv/chat:ro)
    "  CHAT_AMBIGUOUS, CHAT_MOUSE, CHAT_KITTY  \x89\xE6\x96\xCA\x82\xC6\x93\xFC\x97\xCD\x82\xCC\x8D\xD7\x82\xA9\x82\xA2\x90\xDD\x92\xE8",  //   CHAT_AMBIGUOUS, CHAT_MOUSE, CHAT_KITTY  画面と入力の細かい設定
    "  LANG, LC_ALL, LC_CTYPE  \x89\xE6\x96\xCA\x82\xCC\x95\xB6\x8E\x9A\x83R\x81[\x83h (Shift-JIS \x82\xA9 UTF-8)",  //   LANG, LC_ALL, LC_CTYPE  画面の文字コード (Shift-JIS か UTF-8)
    "  COMSPEC, SHELL          \x83R\x83}\x83\x93\x83h\x8E\xC0\x8Ds\x82\xC9\x8Eg\x82\xA4\x83V\x83" "F\x83\x8B",  //   COMSPEC, SHELL          コマンド実行に使うシェル
    "  FEPON, FEPOFF, FEPSAVE, FEPLOAD  \x93\xFA\x96{\x8C\xEA\x93\xFC\x97\xCD\x82\xF0\x91\x80\x8D\xEC\x82\xB7\x82\xE9\x83R\x83}\x83\x93\x83h",  //   FEPON, FEPOFF, FEPSAVE, FEPLOAD  日本語入力を操作するコマンド
    "\x83t\x83@\x83" "C\x83\x8B (Shift-JIS):",  // ファイル (Shift-JIS):
    "  CHAT3.KEY, CHAT3.HLP    \x83L\x81[\x92\xE8\x8B` (\x95K\x90{)\x81" "A\x83w\x83\x8B\x83v\x81" "F\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xC6\x93\xAF\x82\xB6\x8F\xEA\x8F\x8A",  //   CHAT3.KEY, CHAT3.HLP    キー定義 (必須)、ヘルプ：プログラムと同じ場所
    "  CHAT.SEL, HANDLE.TXT    \x91I\x91\xF0\x83t\x83@\x83" "C\x83\x8B (\x92\xE8\x8C^\x95\xB6)\x81" "A\x8E\xA9\x95\xAA\x82\xCC\x95\xCA\x96\xBC",  //   CHAT.SEL, HANDLE.TXT    選択ファイル (定型文)、自分の別名
    "  CHAT.ENV, CHAT.MES      \x90\xDD\x92\xE8\x81" "A\x93o\x98^\x83\x81\x83" "b\x83Z\x81[\x83W\x81" "F\x8FI\x97\xB9\x8E\x9E\x82\xC9\x95\xDB\x91\xB6",  //   CHAT.ENV, CHAT.MES      設定、登録メッセージ：終了時に保存
    "  CB.\x8C\x8E\x93\xFA                 \x82\xBB\x82\xCC\x93\xFA\x82\xCC\x83\x8D\x83O (\x8C\x8E\x82\xCD 1\x81`9, A\x81`C\x81" "A\x93\xFA\x82\xCD\x82Q\x8C\x85)",  //   CB.月日                 その日のログ (月は 1～9, A～C、日は２桁)
};

constexpr std::string_view TEXT_BAD_PARAMETER =
    "\x81" "F\x83p\x83\x89\x83\x81\x81[\x83^\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82\xB7\x81" "B";  // ：パラメータが異常です。
constexpr std::string_view TEXT_NO_ENV_PATH = "\x8A\xC2\x8B\xAB\x83p\x83X\x82\xAA\x97L\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // 環境パスが有りません
constexpr std::string_view TEXT_ENV_PATH_READ_ONLY =
    "\x8A\xC2\x8B\xAB\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x83p\x83X\x82\xAA\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x8B\xD6\x8E~"
    "\x82\xC5\x82\xB7\x81" "B";  // 環境ファイルのパスが書き込み禁止です。

// Why the settings' directory was refused, said on standard error after the fatal text.
constexpr std::string_view ON_NO_DRIVE = " \x82\xCD\x82\xC7\x82\xCC\x83h\x83\x89\x83" "C\x83u\x82\xC9\x82\xE0\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // はどのドライブにもありません
constexpr std::string_view NO_SUCH_DIRECTORY = " \x82\xC6\x82\xA2\x82\xA4\x83" "f\x83" "B\x83\x8C\x83N\x83g\x83\x8A\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // というディレクトリがありません
constexpr std::string_view NOT_A_DIRECTORY = " \x82\xCD\x83" "f\x83" "B\x83\x8C\x83N\x83g\x83\x8A\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // はディレクトリではありません
constexpr std::string_view ON_A_WRITE_PROTECTED_DRIVE = " \x82\xCD\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x8B\xD6\x8E~\x82\xCC\x83h\x83\x89\x83" "C\x83u\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7";  // は書き込み禁止のドライブにあります
constexpr std::string_view NOT_WRITABLE = " \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDE\x8C\xA0\x8C\xC0\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // に書き込む権限がありません
constexpr std::string_view NO_SUCH_DRIVE = " \x82\xC6\x82\xA2\x82\xA4\x83h\x83\x89\x83" "C\x83u\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // というドライブがありません
constexpr std::string_view TEXT_SEE_HELP =
    "\x8f\xda\x82\xb5\x82\xad\x82\xcd 'chat3 --help' \x82\xf0\x8e\xc0\x8d\x73\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42";  // 詳しくは 'chat3 --help' を実行してください。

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

// The message alone leaves the user guessing at what is allowed.
[[noreturn]] void bad_parameter(RunState& rs, std::string_view shown) {
  throw FatalError{std::string(shown) + std::string(TEXT_BAD_PARAMETER), std::string(TEXT_SEE_HELP)};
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

// The DOS path of the drive that holds a host directory, as the start-up finds the working
// directory's; false when no drive holds it.
bool dos_directory_of_host(RunState& rs, std::string_view path, std::string& dos, std::string& host) {
  Machine& m = *rs.platform.machine;
  host = sjis_to_utf8(path);  // the arguments came from the host's charset
  if (host == "~" || host.rfind("~/", 0) == 0) {
    std::string home;
    if (!m.getenv("HOME", home) || home.empty()) return false;
    host = home + host.substr(1);
  } else if (host.front() != '/') {
    host = m.working_directory() + "/" + host;
  }
  return dos_path_of(rs.platform, host, dos);
}

// The fatal text of a refused settings directory; standard error then says why: `host` is the
// directory as the user wrote it on the host, empty for a DOS path.
[[noreturn]] void environment_path_refused(RunState& rs, std::string host) {
  std::string reason;
  if (host.empty() || dos_path_of(rs.platform, host, reason)) {
    reason.clear();
    std::string resolved;
    switch (directory_problem(rs.platform, rs.environment_dir.view(), resolved)) {
      case DirectoryProblem::no_drive: reason = NO_SUCH_DRIVE; break;
      case DirectoryProblem::missing: reason = NO_SUCH_DIRECTORY; break;
      case DirectoryProblem::not_directory: reason = NOT_A_DIRECTORY; break;
      case DirectoryProblem::write_protected: reason = ON_A_WRITE_PROTECTED_DRIVE; break;
      case DirectoryProblem::not_writable: reason = NOT_WRITABLE; break;
      case DirectoryProblem::none: break;
    }
    if (host.empty()) host = resolved.empty() ? std::string(rs.environment_dir.view()) : resolved;
  } else {
    reason = ON_NO_DRIVE;
  }
  clear_error(rs.platform);
  if (!reason.empty()) rs.settings_failure = shown_host_path(host) + reason;
  fatal_error(TEXT_ENV_PATH_READ_ONLY);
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

InfoRequest info_asked(std::string_view command_tail) {
  std::string_view tail = command_tail.size() > COMMAND_TAIL_MAX ? std::string_view{} : command_tail;
  tail = tail.substr(0, std::min(tail.size(), pattern_option_at(tail)));
  Tokens tokens{tail};
  std::string_view word;
  while (tokens.next(word)) {
    if (word == "--help" || word == "-h") return InfoRequest::help;
    if (word == "--version") return InfoRequest::version;
  }
  return InfoRequest::none;
}

std::string help_text() {
  std::string out;
  for (std::string_view line : USAGE_LINES) {
    out += line;
    out += '\n';
  }
  for (std::string_view line : HELP_LINES) {
    out += line;
    out += '\n';
  }
  return out;
}

std::string version_text() { return std::string("chat3 ") + CHAT3_VERSION + "\n"; }

bool show_info_if_asked(RunState& rs) {
  switch (info_asked(rs.command_tail.view())) {
    case InfoRequest::help: write_stdout(rs.platform, help_text()); return true;
    case InfoRequest::version: write_stdout(rs.platform, version_text()); return true;
    case InfoRequest::none: break;
  }
  return false;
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
  std::string host_written;  // the last "/E" as a host path, empty for a DOS path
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
      host_written.clear();
      if (is_host_path(written) && !dos_directory_of_host(rs, written, path, host_written))
        environment_path_refused(rs, host_written);
      if (!ends_with_char(path, '\\') && !ends_with_char(path, ':')) path += '\\';
      if (!rs.environment_dir.assign(path)) bad_parameter(rs, name + path);
    } else if (name == "/F") {
      rs.line.offline = true;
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

  if (!path_writable(rs, rs.environment_dir.view())) environment_path_refused(rs, host_written);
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
