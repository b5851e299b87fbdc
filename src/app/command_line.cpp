// The command line: usage text, options, and their values written into the settings.
#include "app/command_line.h"

#include <algorithm>
#include <array>

#include "app/program.h"
#include "base/sjis_literal.h"
#include "base/text_scan.h"
#include "base/visible_text.h"
#include "disk/paths.h"
#include "disk/program_dirs.h"
#include "incoming/assembly.h"
#include "platform/charset.h"
#include "screen/popups.h"
#include "app/run_state.h"
#include "settings/environment.h"

namespace chat3 {
namespace {

// Printed by both usage_text and help_text, which add different line ends, so the strings must
// hold none.
constexpr std::string_view USAGE_LINES[] = {
    "/I n　　　　　初期化 n はポート番号 1～2"_sjis,
    "/E ﾊﾟｽ名　　　環境ファイル(CHAT.ENV)パス指定"_sjis,
    "/C　　　　　　カラー表示切り換え"_sjis,
    "/M　　　　　　モノクロ表示切り換え"_sjis,
    "/K1 　　　　　ＦＥＰコントロール可"_sjis,
    "/K0 　　　　　同・抑止"_sjis,
    "/A1 　　　　　A～T でウインド項目選択可"_sjis,
    "/A0 　　　　　同・抑止"_sjis,
    "/T3 　　　　　経過時間表示、時刻記録"_sjis,
    "/T2 　　　　　経過時間表示"_sjis,
    "/T1 　　　　　時刻記録"_sjis,
    "/T0 　　　　　どちらもしない"_sjis,
    "/B0 　　　　　バックログ行数(最大799)"_sjis,
};

// What --help adds after the usage lines.
constexpr std::string_view HELP_LINES[] = {
    "/F                      回線を使わない (入力した行がそのまま返る)"_sjis,
    "/H ﾊﾟﾀｰﾝ                発言者の区切りパターンを足す (行の最後に置く)"_sjis,
    "chat3 --help, -h        この説明"_sjis,
    "chat3 --version         版数"_sjis,
    "環境変数:"_sjis,
    "  CHAT_PORT1, CHAT_PORT2  ポート１・２の装置 (既定 /dev/ttyS0, /dev/ttyS1)"_sjis,
    "                          または tcp:ホスト:ポート, telnet:ホスト:ポート"_sjis,
    "  CHAT_LINE_CHARSET       回線の文字コード (既定 Shift-JIS、UTF-8 も可)"_sjis,
    "  CHAT_LINE_FD            親ソフトが渡した回線の記述子番号"_sjis,
    "  CHAT_RECONNECT          1 で切れた回線を自動で再接続 (1, 2, 4 … 60 秒おき)"_sjis,
    "  CHAT_DRIVES             ドライブ (例 A=/media/floppy,D=/srv/chat:ro)"_sjis,
    "  CHAT_AMBIGUOUS, CHAT_MOUSE, CHAT_KITTY  画面と入力の細かい設定"_sjis,
    "  CHAT_NOTICE             自分宛の発言の通知 terminal|command|off (既定 端末が読めれば terminal)"_sjis,
    "  CHAT_NOTIFY             通知のコマンド (例 'notify-send chat3')：題と本文を引数で渡す"_sjis,
    "  CHAT_TITLE              off で端末のタイトルを変えない"_sjis,
    "  LANG, LC_ALL, LC_CTYPE  画面の文字コード (Shift-JIS か UTF-8)"_sjis,
    "  COMSPEC, SHELL          コマンド実行に使うシェル"_sjis,
    "  FEPON, FEPOFF, FEPSAVE, FEPLOAD  日本語入力を操作するコマンド"_sjis,
    "ファイル (Shift-JIS):"_sjis,
    "  CHAT3.KEY, CHAT3.HLP    キー定義 (必須)、ヘルプ"_sjis,
    "  CHAT.SEL, HANDLE.TXT    選択ファイル (定型文)、自分の別名"_sjis,
    "  CHAT.ENV, CHAT.MES      設定、登録メッセージ：終了時に保存"_sjis,
    "  CB.月日                 その日のログ (月は 1～9, A～C、日は２桁)"_sjis,
};

// Where the files are, after the files.
constexpr std::string_view TEXT_FILES_AT = "ファイルの場所: "_sjis;
constexpr std::string_view TEXT_BESIDE_PROGRAM = " (プログラムと同じ場所)"_sjis;
constexpr std::string_view TEXT_SHIPPED_AT = "  CHAT3.KEY, CHAT3.HLP が無ければ "_sjis;
constexpr std::string_view TEXT_SHIPPED_READ = " から読む"_sjis;

constexpr std::string_view TEXT_BAD_PARAMETER = "：パラメータが異常です。"_sjis;
constexpr std::string_view TEXT_NO_ENV_PATH = "環境パスが有りません"_sjis;
constexpr std::string_view TEXT_ENV_PATH_READ_ONLY = "環境ファイルのパスが書き込み禁止です。"_sjis;

// Why the settings' directory was refused, said on standard error after the fatal text.
constexpr std::string_view ON_NO_DRIVE = " はどのドライブにもありません"_sjis;
constexpr std::string_view NO_SUCH_DIRECTORY = " というディレクトリがありません"_sjis;
constexpr std::string_view NOT_A_DIRECTORY = " はディレクトリではありません"_sjis;
constexpr std::string_view ON_A_WRITE_PROTECTED_DRIVE = " は書き込み禁止のドライブにあります"_sjis;
constexpr std::string_view NOT_WRITABLE = " に書き込む権限がありません"_sjis;
constexpr std::string_view NO_SUCH_DRIVE = " というドライブがありません"_sjis;
constexpr std::string_view TEXT_SEE_HELP = "詳しくは 'chat3 --help' を実行してください。"_sjis;

constexpr std::string_view CR_LF = "\r\n";

// The tail as the parser sees it: a tail over 80 bytes is not taken at all.
std::string_view taken_tail(const RunState& rs) {
  const std::string_view tail = rs.command_tail.view();
  return tail.size() > COMMAND_TAIL_MAX ? std::string_view{} : tail;
}

std::string_view trim_leading_blanks(std::string_view s) {
  // Steps over whole characters, so the second byte of a two-byte character is not tested as a
  // blank.
  size_t i = 0;
  while (i < s.size() && is_blank_code(char_at(s, i))) i += char_bytes(s, i);
  return s.substr(i);
}

// Blank-delimited words of the tail, one at a time.
struct Tokens {
  // The part not read yet. Words are views into the same text, so it must outlive them;
  // pattern_option_at relies on this to work out their offsets.
  std::string_view rest;
  bool next(std::string_view& token) {
    rest = trim_leading_blanks(rest);
    if (rest.empty()) return false;
    size_t i = 0;
    while (i < rest.size() && !is_blank_code(char_at(rest, i))) i += char_bytes(rest, i);
    token = rest.substr(0, i);
    // Starts at the blank after the word; the next call trims it, so "/A1  /C" gives "/A1", then
    // "/C".
    rest = rest.substr(i);
    return true;
  }
};

// Bytes of the first n characters.
size_t prefix_bytes(std::string_view s, int n) {
  size_t i = 0;
  for (int k = 0; k < n && i < s.size(); ++k) i += char_bytes(s, i);
  // A two-byte character cut off at the end can carry i past the text, and substr throws for a
  // start beyond it.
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
    // With high 799, "8000" goes 8, 80, 800 and stays there, which the range test below refuses;
    // "007" gives 7.
    if (n <= high) n = n * 10 + (c - '0');
  }
  return (n < low || n > high) ? -1 : n;
}

// The DOS path of the drive that holds a host directory, as the start-up finds the working
// directory's; false when no drive holds it.
bool dos_directory_of_host(RunState& rs, std::string_view path, std::string& dos, std::string& host) {
  // The path must not be empty, as its first character is read. host is filled before any failure,
  // so the caller can still name the directory when no drive holds it.
  Machine& m = *rs.platform.machine;
  host = sjis_to_utf8(path);  // the arguments came from the host's charset
  // With HOME=/h, "~/chat" becomes "/h/chat". "~other" is not expanded and is taken as a name
  // under the working directory.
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
  // A host directory that no drive holds needs no further test. One that has a DOS path, or was
  // given as one, is examined through environment_dir. The path found here goes into reason only
  // because the call needs somewhere to put it, so it is cleared at once.
  if (host.empty() || dos_path_of(rs.platform, host, reason)) {
    reason.clear();
    std::string resolved;
    switch (directory_problem(rs.platform, rs.paths.environment_dir.view(), resolved)) {
      case DirectoryProblem::no_drive: reason = NO_SUCH_DRIVE; break;
      case DirectoryProblem::missing: reason = NO_SUCH_DIRECTORY; break;
      case DirectoryProblem::not_directory: reason = NOT_A_DIRECTORY; break;
      case DirectoryProblem::write_protected: reason = ON_A_WRITE_PROTECTED_DRIVE; break;
      case DirectoryProblem::not_writable: reason = NOT_WRITABLE; break;
      case DirectoryProblem::none: break;
    }
    if (host.empty()) host = resolved.empty() ? std::string(rs.paths.environment_dir.view()) : resolved;
  } else {
    reason = ON_NO_DRIVE;
  }
  clear_error(rs.platform);
  if (!reason.empty()) rs.settings.settings_failure = shown_host_path(host) + reason;
  fatal_error(TEXT_ENV_PATH_READ_ONLY);
}

// Where the pattern option starts: the first "/H", else the first "/h", that is not inside
// the argument of "/E". A host path such as /home/user/chat holds "/h" and must stay a path.
size_t pattern_option_at(std::string_view tail) {
  struct Range {
    size_t from, to;
  };
  // Each path takes at least one byte of its own, so 80 slots suffice for a tail already held to
  // 80 bytes, as both callers see to.
  std::array<Range, COMMAND_TAIL_MAX> paths{};
  size_t path_count = 0;
  Tokens tokens{tail};
  std::string_view token;
  while (tokens.next(token) && path_count < paths.size()) {
    if (token.size() < 2 || token[0] != '/' || (token[1] != 'E' && token[1] != 'e')) continue;
    std::string_view argument = token.substr(2);
    // "/E" alone takes the next word as its argument, as the parser does; at the end of the tail
    // there is no path to record.
    if (argument.empty() && !tokens.next(argument)) break;
    // In "/E /home/chat /Hx" the argument starts at 3 and ends before 13. The "/h" at 3 falls
    // inside it and is passed over; the "/H" at 14 is the option.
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
  // Words of the pattern are not requests. Without the option the position is npos, and min then
  // keeps the whole tail.
  tail = tail.substr(0, std::min(tail.size(), pattern_option_at(tail)));
  Tokens tokens{tail};
  std::string_view word;
  while (tokens.next(word)) {
    // Compared as written: "--HELP" is no request, and parse_command_line refuses it as a bad
    // option.
    if (word == "--help" || word == "-h") return InfoRequest::help;
    if (word == "--version") return InfoRequest::version;
  }
  return InfoRequest::none;
}

std::string help_text(const HostDirs& dirs) {
  std::string out;
  for (std::string_view line : USAGE_LINES) {
    out += line;
    out += '\n';
  }
  for (std::string_view line : HELP_LINES) {
    out += line;
    out += '\n';
  }
  // Host names are UTF-8 on the disk; they are said as any outside text is.
  auto shown = [](const std::string& host) {
    return visible_text(looks_like_utf8(host) ? utf8_to_sjis(host) : host);
  };
  out += std::string(TEXT_FILES_AT) + shown(dirs.user);
  if (!dirs.installed) return out + std::string(TEXT_BESIDE_PROGRAM) + '\n';
  out += '\n';
  if (dirs.shipped != dirs.user)
    out += std::string(TEXT_SHIPPED_AT) + shown(dirs.shipped) + std::string(TEXT_SHIPPED_READ) + '\n';
  return out;
}

std::string version_text() { return std::string("chat3 ") + CHAT3_VERSION + "\n"; }

// Has to be asked before parse_command_line, which would refuse "--help", "-h" and "--version" as
// bad options.
bool show_info_if_asked(RunState& rs) {
  switch (info_asked(rs.command_tail.view())) {
    case InfoRequest::help:
      write_stdout(rs.platform, help_text(find_host_dirs(*rs.platform.machine)));
      return true;
    case InfoRequest::version: write_stdout(rs.platform, version_text()); return true;
    case InfoRequest::none: break;
  }
  return false;
}

bool usage_asked(std::string_view command_tail) {
  if (command_tail.size() > COMMAND_TAIL_MAX) return false;
  // Only the last character counts, so "/C ?" asks for the usage as "?" does.
  return ends_with_char(trim_leading_blanks(command_tail), '?');
}

bool show_usage_if_asked(RunState& rs) {
  if (!usage_asked(rs.command_tail.view())) return false;
  write_stdout(rs.platform, usage_text());
  return true;
}

// Works in three steps: the pattern option is taken off the end of the tail, the remaining words
// are read as options, and the settings directory is tested last. Values meant for the Environment
// are only noted here; apply_command_line and append_extra_pattern write them later.
void parse_command_line(RunState& rs) {
  CommandOptions& o = rs.settings.options;
  rs.settings.reset_environment = false;
  // 0 stands for an option not given; a given number is stored one higher, so "/K0" (1) can be
  // told from no "/K" (0).
  o.colour_choice = o.letter_keys_option = o.fep_option = o.time_option = 0;
  rs.paths.environment_dir = rs.paths.program_dir;

  std::string_view tail = taken_tail(rs);
  // Cut off before the words are read, because a pattern may hold blanks and slashes that would
  // otherwise be read as options.
  const size_t at = pattern_option_at(tail);
  o.extra_pattern.clear();
  if (at != std::string_view::npos) {
    std::string_view pattern = trim_blank_ends(tail.substr(at + 2));
    tail = tail.substr(0, at);
    // Quotes around the pattern keep blanks at its end, which the trim above would take. The size
    // test keeps a lone quote from counting as both the opening and the closing one.
    if (pattern.size() >= 2 && pattern.front() == '"' && pattern.back() == '"')
      pattern = trim_leading_blanks(pattern.substr(1, pattern.size() - 2));
    // The pattern is tried here so that a bad one stops the start; an empty one skips the test and
    // adds nothing later.
    if (!pattern.empty() && !parse_pattern_list(rs.incoming, pattern)) bad_parameter(rs, pattern);
    o.extra_pattern.assign(pattern);
  }

  Tokens tokens{tail};
  std::string_view raw;
  std::string host_written;  // the last "/E" as a host path, empty for a DOS path
  while (tokens.next(raw)) {
    // Options match in either case, but raw is kept beside the upper-cased copy because host paths
    // depend on case.
    const std::string token = upper_ascii(raw);
    const size_t name_bytes = prefix_bytes(token, 2);
    const std::string name = token.substr(0, name_bytes);
    const std::string attached = token.substr(name_bytes);
    // An option's argument as written: attached, or else the next word.
    auto raw_argument = [&]() -> std::string_view {
      // Taking the next word moves tokens on, so an option may call this only once. "/K 1" reads
      // like "/K1".
      if (!attached.empty()) return raw.substr(name_bytes);
      std::string_view next;
      return tokens.next(next) ? next : std::string_view{};
    };
    auto argument = [&]() -> std::string { return upper_ascii(raw_argument()); };
    auto number = [&](long low, long high) -> uint16_t {
      const std::string arg = argument();
      const long n = number_in(arg, low, high);
      // The message joins the two parts, so "/K 5" is reported as "/K5".
      if (n < 0) bad_parameter(rs, name + arg);
      return static_cast<uint16_t>(n);
    };

    if (name == "/I") {
      const uint16_t n = number(1, 2);
      rs.settings.reset_environment = true;
      // Counted from 0: "/I2" stores 1.
      o.port_choice = static_cast<uint16_t>(n - 1);
    } else if (name == "/E") {
      const std::string_view written = raw_argument();
      if (written.empty()) bad_parameter(rs, TEXT_NO_ENV_PATH);
      std::string path = upper_ascii(written);
      // The last "/E" decides, so a DOS path after a host path must not be reported under the old
      // name.
      host_written.clear();
      if (is_host_path(written) && !dos_directory_of_host(rs, written, path, host_written))
        environment_path_refused(rs, host_written);
      // A file name can then be added directly: "A:\SET" becomes "A:\SET\", while "A:" stays as it
      // is.
      if (!ends_with_char(path, '\\') && !ends_with_char(path, ':')) path += '\\';
      if (!rs.paths.environment_dir.assign(path)) bad_parameter(rs, name + path);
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

  // Tested once, after all options, so a directory that a later "/E" replaced is not tested for
  // writing. Without "/E" it is the program's own directory that is tested.
  if (!path_writable(rs.disk, rs.platform, rs.paths.environment_dir.view())) environment_path_refused(rs, host_written);
  clear_error(rs.platform);
}

void apply_command_line(RunState& rs) {
  const CommandOptions& o = rs.settings.options;
  Environment& env = rs.env;
  // Here and below, the stored value is one above the real one, and 0 leaves the setting as it
  // was.
  if (o.colour_choice != 0) env.monochrome = static_cast<uint16_t>(o.colour_choice - 1);
  if (o.fep_option != 0) env.fep_control = static_cast<uint16_t>(o.fep_option - 1);
  if (o.letter_keys_option != 0) env.letter_keys = static_cast<uint16_t>(o.letter_keys_option - 1);
  if (o.time_option != 0) env.time_mode = static_cast<uint16_t>(o.time_option - 1);
  // "/B300" was stored as 301 and gives 300; "/B0" was stored as 1 and gives 25, the least
  // allowed.
  if (o.backlog_option != 0) env.backlog_lines = static_cast<uint16_t>(std::max(o.backlog_option - 1, 25));
}

void append_extra_pattern(RunState& rs) {
  const std::string_view pattern = rs.settings.options.extra_pattern.view();
  if (pattern.empty()) return;
  // The blank parts the new pattern from the one before it. A second call would add the pattern
  // again.
  rs.env.delimiter_list.append(" ");
  rs.env.delimiter_list.append(pattern);
}

}  // namespace chat3
