// The host terminal: raw mode, the alternate screen, mouse and key reporting, what the
// terminal can do, and non-blocking reads and writes on /dev/tty.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/host_machine.h"
#include "platform/host_safety_net.h"

namespace chat3 {

namespace {

// Autowrap off while the program shows its screen: a glyph the terminal draws wider than
// expected in the last column of row 25 must not wrap and scroll the whole screen.
constexpr char ENTER_SCREEN[] = "\x1b[?1049h\x1b[?7l";
constexpr char LEAVE_SCREEN[] = "\x1b[?1049l";
constexpr char MOUSE_ON[] = "\x1b[?1002h\x1b[?1006h";
constexpr char MOUSE_OFF[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Kitty keyboard: disambiguate, report event types, all keys as escape codes, with text.
constexpr char KEYS_ON[] = "\x1b[>27u";
constexpr char KEYS_OFF[] = "\x1b[<u";
// A paste comes marked, so that its line feeds are never taken for Enter.
constexpr char PASTE_ON[] = "\x1b[?2004h";
constexpr char PASTE_OFF[] = "\x1b[?2004l";
constexpr char FOCUS_ON[] = "\x1b[?1004h";
constexpr char FOCUS_OFF[] = "\x1b[?1004l";
// Both titles, said outright: tmux leaves the stack alone without the 0.
constexpr char TITLE_PUSH[] = "\x1b[22;0t";
constexpr char TITLE_POP[] = "\x1b[23;0t";
// CAN first: a frame cut off in the middle of a sequence must not swallow what follows.
constexpr char RESET_MODES[] = "\x18\x1b[?2026l\x1b[r\x1b[0m\x1b[?25h\x1b[?7h";
constexpr int SEND_PATIENCE_MS = 200;   // a terminal that takes nothing for this long is stuck
constexpr int QUERY_PATIENCE_MS = 150;  // a terminal that does not answer does not know
constexpr int STDOUT_PATIENCE_MS = 2000;

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Terminals that speak xterm's mouse reporting and ignore private modes they lack.
bool xterm_compatible(const std::string& term) {
  static constexpr const char* FAMILIES[] = {"xterm", "screen", "tmux", "rxvt", "alacritty", "foot", "kitty",
                                             "wezterm", "vte", "gnome", "konsole", "st-", "contour", "ghostty",
                                             "mintty", "putty", "iterm"};
  return std::any_of(std::begin(FAMILIES), std::end(FAMILIES),
                     [&](const char* f) { return term.rfind(f, 0) == 0; });
}

bool is_sjis_codeset(std::string codeset) {
  for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  codeset.erase(std::remove(codeset.begin(), codeset.end(), '-'), codeset.end());
  codeset.erase(std::remove(codeset.begin(), codeset.end(), '_'), codeset.end());
  return codeset == "SHIFTJIS" || codeset == "SJIS" || codeset == "CP932" || codeset == "WINDOWS31J" ||
         codeset == "MSKANJI";
}

// Writes all of `bytes`, waiting up to `patience_ms` in all for room: 1 all written,
// 0 out of patience, -1 the descriptor failed.
int write_patiently(int fd, std::string_view bytes, int patience_ms) {
  const int64_t give_up = host_clock_ms() + patience_ms;
  while (!bytes.empty()) {
    const ssize_t k = ::write(fd, bytes.data(), bytes.size());
    if (k > 0) {
      bytes.remove_prefix(static_cast<size_t>(k));
      continue;
    }
    if (k < 0 && errno != EAGAIN && errno != EINTR) return -1;
    const int64_t left = give_up - host_clock_ms();
    if (left <= 0) return 0;
    pollfd pfd{fd, POLLOUT, 0};
    poll(&pfd, 1, static_cast<int>(left));
  }
  return 1;
}

}  // namespace

void HostMachine::find_caps() {
  const std::string term = env_or_empty("TERM");
  const bool xterm = xterm_compatible(term);
  caps_ = {};
  caps_.mouse = xterm && env_or_empty("CHAT_MOUSE") != "0";
  caps_.synchronized_output = xterm;
  caps_.bracketed_paste = xterm;
  caps_.ambiguous_wide = env_or_empty("CHAT_AMBIGUOUS") == "wide";
  std::setlocale(LC_CTYPE, "");
  caps_.sjis_codeset = is_sjis_codeset(nl_langinfo(CODESET));
  kitty_wanted_ = term != "dumb" && !term.empty() && env_or_empty("CHAT_KITTY") != "0";
}

void HostMachine::make_raw() {
  struct termios t = saved_;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(tty_, TCSANOW, &t);
}

bool HostMachine::send(std::string_view bytes) {
  if (gone_) return bytes.empty();
  const int r = write_patiently(tty_, bytes, SEND_PATIENCE_MS);
  if (r < 0) gone_ = true;
  return r > 0;
}

std::string HostMachine::leaving_bytes() const {
  std::string s;
  if (caps_.kitty_keyboard) s += KEYS_OFF;
  if (caps_.mouse) s += MOUSE_OFF;
  if (caps_.bracketed_paste) s += PASTE_OFF;
  if (focus_wanted_) s += FOCUS_OFF;
  s += RESET_MODES;
  s += LEAVE_SCREEN;
  return s;
}

void HostMachine::arm_safety_net() {
  SafetyNet& net = safety_net();
  std::string restore = leaving_bytes();
  if (title_kept_) restore += TITLE_POP;
  net.armed = 0;
  net.tty = tty_;
  net.saved = saved_;
  net.restore_len = static_cast<int>(std::min(restore.size(), sizeof net.restore));
  std::memcpy(net.restore, restore.data(), net.restore_len);
  net.armed = 1;
}

void HostMachine::enter_screen() {
  std::string s = ENTER_SCREEN;
  if (caps_.mouse && mouse_wanted_) s += MOUSE_ON;
  if (caps_.kitty_keyboard) s += KEYS_ON;  // the flags belong to the screen they were set on
  if (caps_.bracketed_paste) s += PASTE_ON;
  if (focus_wanted_) s += FOCUS_ON;
  send(s);
  on_screen_ = true;
  screen_pending_ = false;
}

void HostMachine::leave_screen() {
  screen_pending_ = false;
  if (!on_screen_) return;
  on_screen_ = false;
  send(leaving_bytes());
}

// Asks whether the terminal speaks the kitty keyboard protocol: its flags query is answered
// only by terminals that do, the device-attributes query by every xterm-like terminal.
void HostMachine::query_kitty() {
  if (!kitty_wanted_ || !send("\x1b[?u\x1b[c")) return;
  std::string got;
  const int64_t give_up = host_clock_ms() + QUERY_PATIENCE_MS;
  bool answered = false;
  while (!answered) {
    const int64_t left = give_up - host_clock_ms();
    if (left <= 0) break;
    pollfd pfd{tty_, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
    char buf[256];
    const ssize_t k = ::read(tty_, buf, sizeof buf);
    if (k <= 0) break;
    got.append(buf, static_cast<size_t>(k));
    // Take the answers out (ESC [ ? ... u and ESC [ ? ... c); an incomplete one waits.
    size_t at = 0;
    while ((at = got.find("\x1b[?", at)) != std::string::npos) {
      size_t j = at + 3;
      while (j < got.size() && (std::isdigit(static_cast<unsigned char>(got[j])) || got[j] == ';')) ++j;
      if (j >= got.size()) break;
      if (got[j] != 'u' && got[j] != 'c') {
        at = j;
        continue;
      }
      if (got[j] == 'u') caps_.kitty_keyboard = true;
      if (got[j] == 'c') answered = true;
      got.erase(at, j - at + 1);
    }
  }
  early_input_ += got;  // whatever else came is what the user typed meanwhile
  if (caps_.kitty_keyboard) send(KEYS_ON);
}

// A program that hands its network connection over on a pty of its own (C-Kermit's
// REDIRECT after SET HOST) starts us in a session with no controlling terminal: the user's
// terminal is then only the standard descriptor left that is a tty and not the line.
static int open_terminal_without_ctty(const HostLine& line) {
  struct stat line_dev {};
  const int line_fd = line.read_fd();
  const bool have_line = line_fd >= 0 && fstat(line_fd, &line_dev) == 0;
  for (const int fd : {STDERR_FILENO, STDOUT_FILENO, STDIN_FILENO}) {
    struct stat st {};
    if (!isatty(fd) || fstat(fd, &st) != 0) continue;
    if (have_line && st.st_rdev == line_dev.st_rdev) continue;
    // Opened afresh, so that non-blocking reads do not change what the parent shares.
    const int own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (own >= 0) return own;
  }
  return -1;
}

bool HostMachine::terminal_start() {
  if (started_) return true;
  tty_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (tty_ < 0 && errno == ENXIO) {
    line_.inherited();  // which descriptor is the line decides which one is not
    tty_ = open_terminal_without_ctty(line_);
  }
  if (tty_ < 0) return false;
  if (!isatty(tty_) || tcgetattr(tty_, &saved_) != 0) {
    ::close(tty_);
    tty_ = -1;
    return false;
  }
  gone_ = false;
  find_caps();
  make_raw();
  caps_.kitty_keyboard = false;
  arm_safety_net();
  enter_screen();
  query_kitty();
  arm_safety_net();  // now knowing whether key reporting has to be undone
  started_ = true;
  suspended_ = false;
  return true;
}

void HostMachine::terminal_stop() {
  if (!started_) return;
  leave_screen();
  if (title_kept_) send(TITLE_POP);
  title_kept_ = false;
  tcsetattr(tty_, TCSANOW, &saved_);
  safety_net().armed = 0;
  ::close(tty_);
  tty_ = -1;
  started_ = false;
  suspended_ = false;
}

void HostMachine::terminal_suspend() {
  if (!started_ || suspended_) return;
  leave_screen();
  tcsetattr(tty_, TCSANOW, &saved_);
  safety_net().armed = 0;
  suspended_ = true;
}

void HostMachine::terminal_resume() {
  if (!started_ || !suspended_) return;
  suspended_ = false;
  make_raw();
  arm_safety_net();
  screen_pending_ = true;
}

TerminalSize HostMachine::terminal_size() {
  winsize ws{};
  if (tty_ >= 0 && ioctl(tty_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) return {ws.ws_row, ws.ws_col};
  return {};
}

int HostMachine::read_terminal(uint8_t* buf, int cap) {
  if (!early_input_.empty()) {
    const int k = std::min<int>(cap, static_cast<int>(early_input_.size()));
    std::memcpy(buf, early_input_.data(), k);
    early_input_.erase(0, k);
    return k;
  }
  if (!started_ || gone_) return started_ ? -1 : 0;
  if (suspended_) return 0;
  const ssize_t k = ::read(tty_, buf, static_cast<size_t>(cap));
  if (k > 0) return static_cast<int>(k);
  if (k < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  gone_ = true;  // end of file or an error: the terminal hung up
  return -1;
}

int HostMachine::write_terminal(const uint8_t* buf, int n) {
  if (!started_ || suspended_ || gone_) return n;  // nobody to show it to
  if (screen_pending_) enter_screen();
  const ssize_t k = ::write(tty_, buf, static_cast<size_t>(n));
  if (k >= 0) return static_cast<int>(k);
  if (errno == EAGAIN || errno == EINTR) return 0;
  gone_ = true;
  return n;
}

void HostMachine::terminal_mouse(bool on) {
  mouse_wanted_ = on;
  // Off the screen, entering it again switches it.
  if (caps_.mouse && on_screen_ && !screen_pending_) send(on ? MOUSE_ON : MOUSE_OFF);
}

void HostMachine::terminal_attention(bool keep_title, bool focus) {
  if (!started_) return;
  if (keep_title && !title_kept_ && send(TITLE_PUSH)) title_kept_ = true;
  if (focus && !focus_wanted_ && on_screen_ && !screen_pending_) send(FOCUS_ON);
  focus_wanted_ = focus;
  if (!suspended_) arm_safety_net();
}

void HostMachine::write_outside_line(int fd, bool fd_is_line, std::string_view bytes) {
  // When the descriptor is the parent's line, what the program says goes to the terminal.
  int own = -1;
  if (fd_is_line) {
    fd = tty_;
    if (fd < 0) fd = own = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
  }
  write_patiently(fd, bytes, STDOUT_PATIENCE_MS);
  if (own >= 0) ::close(own);
}

void HostMachine::write_stdout(std::string_view bytes) { write_outside_line(STDOUT_FILENO, stdout_is_line_, bytes); }

void HostMachine::write_stderr(std::string_view bytes) {
  bool is_line = false;
  if (line_.inherited()) {
    struct stat err {}, line {};
    is_line = fstat(STDERR_FILENO, &err) == 0 && fstat(line_.write_fd(), &line) == 0 && err.st_dev == line.st_dev &&
              err.st_ino == line.st_ino;
  }
  write_outside_line(STDERR_FILENO, is_line, bytes);
}

}  // namespace chat3
