// chatroom: a chat room of the online service on a pty, for the demo and the tests.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <string>
#include <vector>

#include "line.h"
#include "room.h"
#include "wire.h"

namespace chatroom {
namespace {

constexpr const char* USAGE =
    "usage: chatroom (--link PATH | --listen PORT | --stdio | --exec PROGRAM [ARGS...]) [options]\n"
    "  --link PATH        make a pty and a symlink PATH to the side chat3 opens\n"
    "  --listen PORT      take connections on 127.0.0.1:PORT, one at a time (0: any free\n"
    "                     port); prints \"listening on 127.0.0.1:N\" once it listens, and\n"
    "                     \"chatroom: connection N taken\" on stderr for each connection\n"
    "  --stdio            the line is this program's own stdin/stdout (as chat3's exec: runs it);\n"
    "                     the room ends when the other side hangs up\n"
    "  --exec PROGRAM ..  run PROGRAM with the line on its stdin/stdout (must come last)\n"
    "  --telnet           speak telnet on the line as a telnet service does\n"
    "  --negotiate-mid-char  with --telnet: a negotiation inside the first double-byte\n"
    "                     character of every line\n"
    "  --charset C        shift-jis (default) or utf-8 on the line\n"
    "  --echo on|off      echo the user's characters (default off; /ECHO_ON, /ECHO_OFF switch)\n"
    "  --format F         bracket [ID:CH:HANDLE]TEXT (default), paren (ID,HANDLE)TEXT,\n"
    "                     angle HANDLE> TEXT\n"
    "  --id ID            the user's ID (default USR00001)\n"
    "  --handle HANDLE    the user's handle, UTF-8 (default まさる)\n"
    "  --seed N           reproducible talk\n"
    "  --quiet            the members say nothing\n"
    "  --login            ask \"login: \" and \"Password: \" (no line feeds) before the room\n"
    "  --interval MS      mean pause between member events (default 1500)\n"
    "  --control FIFO     lines written to FIFO go to chat3 exactly as written; the line\n"
    "                     @@drop closes the connection (--listen: keeps listening for the\n"
    "                     next; --stdio: the room ends; --exec: the line goes, the child stays)\n"
    "  --baud N           pace the room's output at N bits per second\n"
    "  --record FILE      write every byte chat3 sends to FILE (telnet taken out)\n";

struct Options {
  RoomOptions room;
  std::string link;
  std::vector<std::string> exec;
  std::string control;
  std::string record;
  long baud = 0;
  long listen_port = -1;
  bool stdio = false;
  WireOptions wire;
};

struct Line {
  Pty pty;
  bool exec = false;
  bool stdio = false;      // the line is our own stdin (read) and stdout (written)
  pid_t child = -1;
  bool connected = false;  // somebody holds the slave side, or a connection is open
  bool dead = false;       // exec form: the child's side is gone for good
  int listener = -1;       // listen form: the listening socket
  int socket = -1;         // listen form: the connection
  std::string out;         // bytes for the wire
  int fd() const { return stdio ? STDIN_FILENO : listener >= 0 ? socket : pty.master; }
  int write_fd() const { return stdio ? STDOUT_FILENO : fd(); }
};

// The signal handler can reach nothing but this descriptor: the write end of the
// self-pipe that wakes the poll loop.
int g_signal_pipe = -1;

void on_signal(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  (void)!write(g_signal_pipe, &b, 1);
  errno = saved;
}

int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  o.room.seed = std::random_device{}();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    const char* v = nullptr;
    if (a == "--exec") {
      for (++i; i < argc; ++i) o.exec.push_back(argv[i]);
      if (o.exec.empty()) return error = "--exec needs a program", false;
    } else if (a == "--stdio") {
      o.stdio = true;
    } else if (a == "--quiet") {
      o.room.quiet = true;
    } else if (a == "--login") {
      o.room.login = true;
    } else if (a == "--telnet") {
      o.wire.telnet = true;
    } else if (a == "--negotiate-mid-char") {
      o.wire.negotiate_mid_char = true;
    } else if (a == "--help" || a == "-h") {
      return error = "", false;
    } else if (a == "--link" || a == "--echo" || a == "--format" || a == "--id" ||
               a == "--handle" || a == "--seed" || a == "--interval" || a == "--control" ||
               a == "--baud" || a == "--record" || a == "--listen" || a == "--charset") {
      if (!(v = value())) return false;
      std::string s = v;
      if (a == "--link") o.link = s;
      if (a == "--control") o.control = s;
      if (a == "--record") o.record = s;
      if (a == "--id") o.room.id = s;
      if (a == "--handle") o.room.handle = s;
      if (a == "--seed") o.room.seed = static_cast<uint32_t>(strtoul(v, nullptr, 10));
      if (a == "--interval") o.room.interval_ms = atoi(v);
      if (a == "--baud") o.baud = atol(v);
      if (a == "--listen") {
        char* end = nullptr;
        o.listen_port = strtol(v, &end, 10);
        if (*end || o.listen_port < 0 || o.listen_port > 65535) return error = "--listen takes a port", false;
      }
      if (a == "--charset") {
        if (s == "utf-8" || s == "UTF-8") o.wire.utf8 = true;
        else if (s != "shift-jis" && s != "Shift-JIS") return error = "--charset takes shift-jis or utf-8", false;
      }
      if (a == "--echo") {
        if (s != "on" && s != "off") return error = "--echo takes on or off", false;
        o.room.echo = s == "on";
      }
      if (a == "--format") {
        if (s == "bracket") o.room.format = Format::Bracket;
        else if (s == "paren") o.room.format = Format::Paren;
        else if (s == "angle") o.room.format = Format::Angle;
        else return error = "--format takes bracket, paren or angle", false;
      }
    } else {
      return error = "unknown option " + a, false;
    }
  }
  if (int(!o.link.empty()) + int(!o.exec.empty()) + int(o.listen_port >= 0) + int(o.stdio) != 1)
    return error = "give one of --link, --listen, --stdio and --exec", false;
  if (o.wire.negotiate_mid_char && !o.wire.telnet) return error = "--negotiate-mid-char needs --telnet", false;
  if (o.room.interval_ms <= 0 || o.baud < 0) return error = "bad --interval or --baud", false;
  return true;
}

// The link form: is somebody holding the slave? A hung-up master says no.
bool slave_held(int master) {
  pollfd p{master, POLLIN, 0};
  return poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
}

struct Pacer {
  double bytes_per_ms = 0;  // 0: as fast as the line takes it
  double credit = 0;
  int64_t at = 0;
};

size_t allowed_bytes(Pacer& p, int64_t now, size_t pending) {
  if (p.bytes_per_ms == 0) return pending;
  double burst = p.bytes_per_ms * 10 > 1 ? p.bytes_per_ms * 10 : 1;  // 10 ms of line time
  p.credit += double(now - p.at) * p.bytes_per_ms;
  if (p.credit > burst) p.credit = burst;
  p.at = now;
  size_t n = static_cast<size_t>(p.credit);
  return n < pending ? n : pending;
}

int ms_until_credit(const Pacer& p, size_t pending) {
  double burst = p.bytes_per_ms * 10 > 1 ? p.bytes_per_ms * 10 : 1;
  double need = double(pending) < burst ? double(pending) : burst;
  if (need < 1) need = 1;
  double ms = (need - p.credit) / p.bytes_per_ms;
  return ms < 1 ? 1 : static_cast<int>(ms + 1);
}

// The listen form: a connection taken, or the one there was closed.
void take_connection(Line& line, Wire& wire) {
  const int s = accept4(line.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (s < 0) return;
  line.socket = s;
  line.connected = true;
  // Said for the tests: each connection made again is seen as a new one.
  static int taken = 0;
  fprintf(stderr, "chatroom: connection %d taken\n", ++taken);
  fflush(stderr);
  line.out = wire_greeting(wire);
}

void drop_connection(Line& line) {
  close(line.socket);
  line.socket = -1;
  line.connected = false;
  line.out.clear();
}

// A control line of its own: the connection is closed as a service that went away does.
constexpr std::string_view DROP_COMMAND = "@@drop\n";

int run(const Options& o, Line& line, int sig_read, int control, int record) {
  Room room = make_room(o.room);
  Wire wire;
  wire_start(wire, o.wire);
  if (line.listener < 0) line.out = wire_greeting(wire);
  Pacer pacer;
  pacer.bytes_per_ms = o.baud / 10000.0;  // 10 bits a byte on the wire
  pacer.at = now_ms();
  int64_t next_event = -1;
  int64_t next_check = 0;
  std::string control_buf;
  int64_t control_flush = -1;
  bool want_out = false;

  for (;;) {
    int64_t now = now_ms();
    if (line.listener < 0 && !line.exec && !line.connected && now >= next_check) {
      line.connected = slave_held(line.pty.master);
      next_check = now + 100;
    }
    if (line.connected && next_event < 0) next_event = now + next_event_delay_ms(room);
    if (line.connected && !o.room.quiet && room.login == Login::in_room && now >= next_event) {
      if (room.out.size() + line.out.size() < 65536) member_event(room);
      next_event = now + next_event_delay_ms(room);
    }
    if (control_flush >= 0 && now >= control_flush) {
      room.out += control_buf;
      control_buf.clear();
      control_flush = -1;
    }

    int timeout = -1;
    auto wake_at = [&](int64_t t) {
      int ms = t <= now ? 0 : static_cast<int>(t - now);
      if (timeout < 0 || ms < timeout) timeout = ms;
    };
    want_out = false;
    if (line.connected && !room.out.empty()) {
      line.out += wire_out(wire, room.out);
      room.out.clear();
    }
    if (line.connected && !line.dead && !line.out.empty()) {
      size_t n = allowed_bytes(pacer, now, line.out.size());
      if (n > 0) {
        ssize_t w = write(line.write_fd(), line.out.data(), n);
        if (w > 0) {
          line.out.erase(0, static_cast<size_t>(w));
          pacer.credit -= double(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
          if (line.stdio) return 0;
          if (line.listener >= 0) drop_connection(line);
          else line.connected = false;  // hung up under us; the next check tells
        }
        if (w < static_cast<ssize_t>(n)) want_out = true;
      }
      if (!line.out.empty() && !want_out) wake_at(now + ms_until_credit(pacer, line.out.size()));
    } else if (line.out.empty()) {
      pacer.credit = 0;
    }
    if (line.connected && !o.room.quiet) wake_at(next_event);
    if (line.listener < 0 && !line.exec && !line.connected) wake_at(next_check);
    if (control_flush >= 0) wake_at(control_flush);

    pollfd fds[4];
    int nfds = 0;
    fds[nfds++] = {sig_read, POLLIN, 0};
    int line_slot = -1, control_slot = -1, listen_slot = -1;
    if (line.connected && !line.dead) {
      line_slot = nfds;
      fds[nfds++] = {line.fd(), short(POLLIN | (want_out ? POLLOUT : 0)), 0};
    } else if (line.listener >= 0) {
      listen_slot = nfds;
      fds[nfds++] = {line.listener, POLLIN, 0};
    }
    if (control >= 0) {
      control_slot = nfds;
      fds[nfds++] = {control, POLLIN, 0};
    }
    if (poll(fds, nfds, timeout) < 0) {
      if (errno == EINTR) continue;
      perror("chatroom: poll");
      return 1;
    }

    if (fds[0].revents & POLLIN) {
      unsigned char sigs[16];
      ssize_t n = read(sig_read, sigs, sizeof sigs);
      for (ssize_t i = 0; i < n; ++i) {
        int sig = sigs[i];
        if (sig == SIGCHLD && line.exec) {
          int status = 0;
          if (waitpid(line.child, &status, WNOHANG) == line.child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (line.exec && (sig == SIGTERM || sig == SIGHUP)) {
          kill(line.child, sig);
        } else if (!line.exec && sig != SIGCHLD) {
          return 0;
        }
      }
    }
    if (listen_slot >= 0 && (fds[listen_slot].revents & POLLIN)) take_connection(line, wire);
    if (line_slot >= 0 && fds[line_slot].revents) {
      char buf[4096];
      for (;;) {
        ssize_t n = read(line.fd(), buf, sizeof buf);
        if (n > 0) {
          std::string data, sjis, log;
          wire_in(wire, std::string_view(buf, size_t(n)), data, sjis, line.out, log);
          if (record >= 0 && write(record, data.data(), data.size()) != ssize_t(data.size()))
            perror("chatroom: record");
          if (!log.empty()) fputs(log.c_str(), stderr);
          take_user_bytes(room, sjis.data(), sjis.size());
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) {
          // The other side closed the line: wait for the next opener (link and listen
          // forms) or for the child's end (exec form).
          if (line.stdio)
            return 0;
          if (line.exec)
            line.dead = true;
          else if (line.listener >= 0)
            drop_connection(line);
          else
            line.connected = false;
        }
        break;
      }
    }
    if (control_slot >= 0 && (fds[control_slot].revents & POLLIN)) {
      char buf[4096];
      ssize_t n = read(control, buf, sizeof buf);
      if (n > 0) {
        control_buf.append(buf, size_t(n));
        size_t last_lf = control_buf.rfind('\n');
        if (last_lf != std::string::npos) {
          // Whole lines go out at once, never cut by a member's line.
          std::string lines = control_buf.substr(0, last_lf + 1);
          control_buf.erase(0, last_lf + 1);
          if (lines == DROP_COMMAND) {
            if (line.stdio) return 0;
            if (line.listener >= 0 && line.connected) drop_connection(line);
            if (line.exec && !line.dead) {
              // The parent's side of the handed-over line goes: the child reads its end.
              close(line.pty.master);
              line.pty.master = -1;
              line.dead = true;
            }
          } else {
            room.out += lines;
          }
        }
        control_flush = control_buf.empty() ? -1 : now_ms() + 100;
      }
    }
  }
}

}  // namespace
}  // namespace chatroom

int main(int argc, char** argv) {
  using namespace chatroom;
  Options o;
  std::string error;
  if (!parse_options(argc, argv, o, error)) {
    if (!error.empty()) fprintf(stderr, "chatroom: %s\n", error.c_str());
    fputs(USAGE, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }

  int sig_pipe[2];
  if (pipe2(sig_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return perror("chatroom: pipe"), 1;
  g_signal_pipe = sig_pipe[1];
  struct sigaction sa{};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGCHLD}) sigaction(sig, &sa, nullptr);

  Line line;
  if (o.listen_port >= 0) {
    // Loopback only: the room is never a service for anybody but this machine.
    line.listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(line.listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(o.listen_port));
    socklen_t len = sizeof addr;
    if (line.listener < 0 || bind(line.listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(line.listener, 1) != 0 || getsockname(line.listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return perror("chatroom: listen"), 1;
    printf("listening on 127.0.0.1:%d\n", ntohs(addr.sin_port));
    fflush(stdout);
  } else if (!o.stdio && !open_pty(line.pty)) {
    return perror("chatroom: pty"), 1;
  }

  int record = -1;
  if (!o.record.empty()) {
    record = open(o.record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (record < 0) return perror(("chatroom: " + o.record).c_str()), 1;
  }
  int control = -1, control_writer = -1;
  bool control_created = false;
  if (!o.control.empty()) {
    control = open_control(o.control, control_created, control_writer, error);
    if (control < 0) return fprintf(stderr, "chatroom: %s\n", error.c_str()), 1;
  }

  if (o.stdio) {
    line.stdio = true;
    line.connected = true;
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  } else if (!o.exec.empty()) {
    line.exec = true;
    line.connected = true;
    line.child = start_child(line.pty, o.exec);
    if (line.child < 0) return perror("chatroom: fork"), 1;
  } else if (line.listener < 0 && !make_link(o.link, line.pty.slave_name, error)) {
    fprintf(stderr, "chatroom: %s\n", error.c_str());
    if (control_created) unlink(o.control.c_str());
    return 1;
  }

  int rc = run(o, line, sig_pipe[0], control, record);

  if (!line.exec && !line.stdio && line.listener < 0) remove_link(o.link, line.pty.slave_name);
  if (control_created) unlink(o.control.c_str());
  if (control_writer >= 0) close(control_writer);
  return rc;
}
