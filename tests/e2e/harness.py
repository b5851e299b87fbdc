"""End-to-end harness: chat3 in a detached tmux pane (80 x 25 unless told), the chat room on its line.

Python 3 standard library plus tmux (and socat where a test wants a bridge).

    from harness import Chat3Session, Room, ExecRoom, main

    with Room(quiet=True) as room, Chat3Session(line=room) as s:
        s.wait_for("おしゃべりしましょ")
        room.send_line("[ABC12345:01:Taro]hello")        # the room says it to chat3
        s.wait_for(re.compile(r"Taro.*hello"))
        s.type("hi"); s.send_keys("Enter")
        room.wait_recorded(b"hi\\r")                       # what chat3 sent

Chat3Session(program_dir=None, env=None, args=(), line=None, cwd=None, data_files=None,
             term="xterm-256color", build_dir=None, size=None, run_as=None, capture=False)
    program_dir  None: a fresh temporary directory with build/chat3 and the data files copied
                 in. A path: chat3 and the data files are copied there unless already present.
    data_files   names to copy (default: every file of data/); [] copies none.
    env          variables added to a clean base environment (PATH, HOME in the temp dir,
                 LANG=C.UTF-8, TERM from tmux); a value None removes a base variable.
    args         chat3's command line, e.g. ["/F"].
    line         None; a Room (link form: CHAT_PORT1 is set to its link unless env sets it);
                 an ExecRoom (the pane runs chatroom --exec chat3: the inherited line).
    cwd          chat3's working directory (default: program_dir).
    size         the pane's (columns, rows); (80, 24) is the smallest chat3 runs in. None:
                 CHAT3_E2E_SIZE ("80x24" runs every test at 80 x 24), else (80, 25).
    run_as       a user name: chat3 runs as that user through setpriv (the tests must run
                 as root); the session's directories are opened to it.
    capture      True: every byte the program writes to the pane is kept, from its first.
  .send_keys(*keys)      tmux key names: "F1", "S-F3", "Enter", "Escape", "C-a", "Up", "PPage" ...
  .type(text)            literal text (UTF-8; chat3 turns it into Shift-JIS keys)
  .send_bytes(data)      raw bytes to the pane's input (escape sequences, mouse reports)
  .captured()            with capture=True: the bytes the program wrote to the pane so far
  .screen()              the pane's rows of text (a wide character is one str character)
  .row(n)                row n (1-based) of screen()
  .screen_with_attrs()   the rows as capture-pane -e -N gives them (SGR sequences inline,
                         trailing blanks kept)
  .cells()               rows of 80 Cell(ch, fg, bg, bold, reverse, underline, blink);
                         a wide character's second cell has ch ""; colours are 0-15 or None
                         (the default), 256-colour numbers as given
  .cell(row, col)        one Cell, 1-based
  .wait_for(what, timeout=5, row=None)
                         what: a str (found in the screen, or in that row), a compiled regex
                         (searched in the screen joined by newlines, or in that row), or a
                         callable taking the session and returning a true value. Polls every
                         50 ms; returns the match (or the callable's value); raises
                         AssertionError with the screen on timeout.
  .alternate_screen()    the pane shows the alternate screen
  .flag(name)            a tmux pane variable: "cursor_flag", "mouse_any_flag", "pane_tty" ...
  .cursor()              (row, col) 1-based
  .pid()                 chat3's process id (waits for it to be known)
  .kill(sig)             sends sig to chat3
  .exit_code()           None while chat3 runs, then its exit code
  .wait_exit(timeout=10) waits for chat3 to end and returns the exit code
  .shell(command)        after chat3 ended the pane runs a shell: types command + Enter
  .resize(cols, rows)    resizes the pane (screen() then has that many rows)
  .close()               ends everything (also on leaving a with block): chat3 gets SIGTERM,
                         and SIGKILL only when it has not ended within 3 s
  .dir                   the session's temporary directory; .program_dir; .home

Pane(command, env=None, cwd=None, size=None): any program in such a pane (Chat3Session is one), with
    the same screen, key, wait and exit methods; Pane.pid_wrapper(dir, argv) makes a
    command whose pid .pid() can read.

Room(*args, quiet=True, seed=1, control=True, record=True, build_dir=None, link=None)
    build/chatroom --link DIR/line [--control DIR/control] [--record DIR/record] --seed N
    [--quiet] ARGS...; waits until the link exists. link: a path of the test's own for the
    link (a room that comes back where another went away), else one in DIR.
  .link                  the path chat3 (or a test) opens as its serial device
  .open_line()           opens the link like chat3 would (raw): a LineEnd
  .send(data)            bytes (or str, sent as CP932) to chat3, exactly as given
  .send_line(text)       text + CR LF
  .recorded()            every byte chat3 sent so far
  .sent_lines()          what chat3 sent, as the lines ended by CR so far (bytes, CR removed)
  .wait_recorded(what, timeout=5)   bytes or compiled bytes regex in recorded()
  .close()

NetRoom(*args, ...): the same, listening on a free port of 127.0.0.1 (--listen 0); .link is
    "tcp:127.0.0.1:N", or "telnet:127.0.0.1:N" when ARGS hold --telnet; .stderr() holds the
    telnet negotiation chat3 sent ("telnet from chat3: WONT 24"); .close() closes the connection.

ExecRoom(*args, quiet=True, seed=1, control=True, record=True): the same options and
    .send/.recorded/.wait_recorded; started by the Chat3Session given it as line.

LineEnd (Room.open_line()): .write(data), .read_until(what, timeout=5) -> all bytes read
    so far (what: bytes, compiled bytes regex or callable on the bytes), .read_for(seconds),
    .close().

quit_by_menu(pane): F10, then the quit confirmation's second option ("終了 する").

quiet_env(numbers=(), texts=()): usual_env with the shipped CHAT.SEL, so that nothing is told
    at start-up. directory_with(test, files): a temporary directory holding files (name:
    bytes), removed at the end of the test. quiet_program(test): such a directory holding a
    quiet_env CHAT.ENV.

main(): run a test module: `python3 test_x.py [--build-dir DIR] [unittest args]`;
    the build directory also comes from CHAT3_BUILD_DIR, else <repo>/build.
"""

import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unicodedata
from dataclasses import dataclass
from typing import Optional

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
POLL_SECONDS = 0.05
_counter = [0]


def default_size():
    """(columns, rows) of a pane that is not given a size: CHAT3_E2E_SIZE ("80x24"), else 80 x 25."""
    cols, _, rows = os.environ.get("CHAT3_E2E_SIZE", "80x25").partition("x")
    return int(cols), int(rows)


def default_build_dir() -> str:
    return os.path.abspath(os.environ.get("CHAT3_BUILD_DIR") or os.path.join(REPO, "build"))


def quit_by_menu(pane):
    """F10 opens the quit confirmation; its second option quits."""
    pane.send_keys("F10")
    pane.wait_for("終了 する", timeout=5)
    pane.send_keys("Down")
    pane.send_keys("Enter")


def env_block(numbers, texts=()) -> bytes:
    """A CHAT.ENV of 512 bytes: `numbers` are (offset, value) words, `texts` (offset, bytes)
    texts after their length word; every other byte 0."""
    block = bytearray(512)
    for offset, value in numbers:
        struct.pack_into("<H", block, offset, value)
    for offset, value in texts:
        struct.pack_into("<HH", block, offset, len(value), 0)
        block[offset + 4:offset + 4 + len(value)] = value
    return bytes(block)


# The settings most tests run with, by offset: command responses shown (6), no bell (8), the
# honorific added (10), no log file (12), new speakers take a window (14), the "[::]" delimiters
# (298, the list at 190), no clock (300), the room does not echo (302), 200 lines of backlog
# (304), mentions highlighted (306).
USUAL_NUMBERS = {6: 1, 8: 0, 10: 1, 12: 0, 14: 1, 298: 2, 300: 0, 302: 1, 304: 200, 306: 1}
USUAL_TEXTS = {190: "(,) [::] ～<>".encode("cp932")}


def usual_env(numbers=(), texts=()) -> bytes:
    """env_block of the usual settings with `numbers` and `texts` ((offset, value) pairs) put
    over them; a number set to 0 is as if it were not there."""
    return env_block(sorted({**USUAL_NUMBERS, **dict(numbers)}.items()),
                     sorted({**USUAL_TEXTS, **dict(texts)}.items()))


# The usual settings with the log on, into the program's directory (the empty log path).
def logged_env() -> bytes:
    return usual_env(((12, 1),), texts=((22, b""),))


def quiet_env(numbers=(), texts=()) -> bytes:
    """usual_env with the shipped selection file as well: nothing to tell at start-up, so no
    message box holds the start for a second."""
    return usual_env(numbers, ((106, b"CHAT.SEL"),) + tuple(texts))


def directory_with(test, files, prefix="chat3-dir-") -> str:
    """A new temporary directory holding `files` (name: bytes), removed when `test` ends."""
    directory = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, directory, True)
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
    return directory


def quiet_program(test) -> str:
    """A program directory (for Chat3Session's program_dir) holding a quiet_env CHAT.ENV."""
    return directory_with(test, {"CHAT.ENV": quiet_env()}, prefix="chat3-program-")


def install_program(program_dir: str, build_dir: str, data_files=None):
    """chat3 and the data files (the built one where there is one) into program_dir; a file
    already there is kept. data_files: the names to copy, None for every file of data/."""
    def copy(src, name):
        dst = os.path.join(program_dir, name)
        if not os.path.exists(dst):
            shutil.copy2(src, dst)
    copy(os.path.join(build_dir, "chat3"), "chat3")
    data_dir = os.path.join(REPO, "data")
    names = data_files if data_files is not None else sorted(os.listdir(data_dir))
    for name in names:
        built = os.path.join(build_dir, name)
        copy(built if os.path.exists(built) else os.path.join(data_dir, name), name)


def day_logs(directory: str):
    """The names of the day logs ("CB.<month><day>") in a directory."""
    return sorted(n for n in os.listdir(directory) if n.startswith("CB."))


def _unique(prefix: str) -> str:
    _counter[0] += 1
    return "%s-%d-%d" % (prefix, os.getpid(), _counter[0])


def _wait(predicate, timeout: float, describe):
    """Polls predicate every 50 ms until it returns a true value; AssertionError on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout, describe()))
        time.sleep(POLL_SECONDS)


def _encode(data) -> bytes:
    return data.encode("cp932") if isinstance(data, str) else bytes(data)


def _remove_tree(path: str):
    """rmtree that also wins against a dying pane shell still writing its exit file."""
    deadline = time.monotonic() + 2
    while True:
        shutil.rmtree(path, ignore_errors=True)
        if not os.path.exists(path) or time.monotonic() >= deadline:
            return
        time.sleep(POLL_SECONDS)


class _Reaper:
    """Runs a shell script once this process is gone, however it ends (a timeout's SIGKILL
    included), so no tmux server, room or temp dir outlives a test: a shell in a session of
    its own waits for the end of a pipe whose other end only this process holds."""

    def __init__(self, script):
        read_end, self._write_end = os.pipe()
        self._process = subprocess.Popen(["/bin/sh", "-c", "read -r _; " + script],
                                         stdin=read_end, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(read_end)

    def cancel(self):
        """The owner cleans up itself."""
        self._process.kill()
        self._process.wait()
        os.close(self._write_end)


# ---------------------------------------------------------------------------------- rooms

class _RoomBase:
    def __init__(self, args, quiet, seed, control, record, build):
        self.build_dir = os.path.abspath(build or default_build_dir())
        self.binary = os.path.join(self.build_dir, "chatroom")
        if not os.access(self.binary, os.X_OK):
            raise AssertionError("no chatroom binary at %s (build the target chatroom)" % self.binary)
        self.dir = tempfile.mkdtemp(prefix="chat3-room-")
        self.control_path = os.path.join(self.dir, "control") if control else None
        self.record_path = os.path.join(self.dir, "record") if record else None
        if self.control_path:
            os.mkfifo(self.control_path, 0o600)
        self._control_fd = None
        self.options = []
        if self.control_path:
            self.options += ["--control", self.control_path]
        if self.record_path:
            self.options += ["--record", self.record_path]
        if seed is not None:
            self.options += ["--seed", str(seed)]
        if quiet:
            self.options += ["--quiet"]
        self.options += [str(a) for a in args]

    def send(self, data):
        """Bytes (str: as CP932) that the room passes to chat3 unchanged."""
        if not self.control_path:
            raise AssertionError("room started without control=True")
        if self._control_fd is None:
            def try_open():
                try:
                    return os.open(self.control_path, os.O_WRONLY | os.O_NONBLOCK) + 1
                except OSError:
                    return None  # the room has not opened its end yet
            self._control_fd = _wait(try_open, 5, lambda: "the room's control FIFO") - 1
            os.set_blocking(self._control_fd, True)
        data = _encode(data)
        fd = self._control_fd  # a close from another thread makes the write fail, not this
        while data:
            data = data[os.write(fd, data):]

    def send_line(self, text):
        self.send(_encode(text) + b"\r\n")

    def recorded(self) -> bytes:
        if not self.record_path:
            raise AssertionError("room started without record=True")
        try:
            with open(self.record_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def sent_lines(self):
        return self.recorded().split(b"\r")[:-1]

    def wait_recorded(self, what, timeout=5.0):
        def found():
            data = self.recorded()
            if isinstance(what, (bytes, bytearray)):
                return data if what in data else None
            return what.search(data)
        return _wait(found, timeout, lambda: "%r in what chat3 sent: %r" % (what, self.recorded()))

    def _close_io(self):
        if self._control_fd is not None:
            os.close(self._control_fd)
            self._control_fd = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class _RoomBeside(_RoomBase):
    """A room process running beside the test, its standard error in a file."""

    def stderr(self) -> str:
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def close(self):
        self._close_io()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._reaper.cancel()
        self._stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Room(_RoomBeside):
    """The room in the link form, running beside the test."""

    def __init__(self, *args, quiet=True, seed=1, control=True, record=True, build_dir=None, link=None):
        super().__init__(args, quiet, seed, control, record, build_dir)
        # A name of its own: a device lock named after the link must not clash between rooms.
        self.link = link or os.path.join(self.dir, _unique("line"))
        self.stderr_path = os.path.join(self.dir, "stderr")
        self._stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([self.binary, "--link", self.link] + self.options,
                                        stdin=subprocess.DEVNULL, stdout=self._stderr,
                                        stderr=self._stderr)
        self._reaper = _Reaper("kill %d; rm -rf %s" % (self.process.pid, shlex.quote(self.dir)))
        _wait(lambda: os.path.islink(self.link) or self.process.poll() is not None, 5,
              lambda: "the room's link")
        if self.process.poll() is not None:
            raise AssertionError("chatroom ended with %s: %s" % (self.process.returncode,
                                                                 self.stderr()))

    def open_line(self) -> "LineEnd":
        return LineEnd(self.link)


class NetRoom(_RoomBeside):
    """The room on a TCP port of 127.0.0.1 (chatroom --listen 0); ARGS may add --telnet,
    --charset utf-8. .link is the port's name for chat3 ("tcp:127.0.0.1:N", "telnet:...")."""

    def __init__(self, *args, quiet=True, seed=1, control=True, record=True, build_dir=None):
        super().__init__(args, quiet, seed, control, record, build_dir)
        self.stderr_path = os.path.join(self.dir, "stderr")
        self._stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([self.binary, "--listen", "0"] + self.options,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self._stderr)
        self._reaper = _Reaper("kill %d; rm -rf %s" % (self.process.pid, shlex.quote(self.dir)))
        first = self.process.stdout.readline().decode(errors="replace")
        found = re.match(r"listening on (127\.0\.0\.1:\d+)", first)
        if not found:
            raise AssertionError("chatroom did not listen: %r %s" % (first, self.stderr()))
        self.address = found.group(1)
        self.link = ("telnet:" if "--telnet" in self.options else "tcp:") + self.address

    def close(self):
        super().close()
        self.process.stdout.close()


class ExecRoom(_RoomBase):
    """The room as chat3's parent: Chat3Session runs `chatroom --exec chat3` in the pane."""

    def __init__(self, *args, quiet=True, seed=1, control=True, record=True, build_dir=None):
        super().__init__(args, quiet, seed, control, record, build_dir)
        self._reaper = _Reaper("rm -rf %s" % shlex.quote(self.dir))

    def command(self, program_argv):
        return [self.binary] + self.options + ["--exec"] + program_argv

    def close(self):
        self._close_io()
        self._reaper.cancel()
        shutil.rmtree(self.dir, ignore_errors=True)


class LineEnd:
    """The slave side of a room's pty, opened raw as chat3 opens its serial device."""

    def __init__(self, path):
        import termios
        import tty
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd, termios.TCSANOW)
        self.data = b""

    def write(self, data):
        data = _encode(data)
        while data:
            data = data[os.write(self.fd, data):]

    def _read_some(self, seconds):
        import select
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if ready:
            try:
                self.data += os.read(self.fd, 65536)
            except OSError:
                pass

    def read_until(self, what, timeout=5.0) -> bytes:
        """All bytes read so far, once `what` is among them."""
        def found():
            if callable(what):
                ok = what(self.data)
            elif isinstance(what, (bytes, bytearray)):
                ok = what in self.data
            else:
                ok = what.search(self.data)
            if not ok:
                self._read_some(POLL_SECONDS)
            return ok
        _wait(found, timeout, lambda: "%r on the line; got %r" % (what, self.data))
        return self.data

    def read_for(self, seconds) -> bytes:
        """Everything that arrives within `seconds` (for checking what does not come)."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self._read_some(min(POLL_SECONDS, max(0.0, end - time.monotonic())))
        return self.data

    def close(self):
        os.close(self.fd)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# -------------------------------------------------------------------------------- screen

@dataclass
class Cell:
    ch: str = " "
    fg: Optional[int] = None
    bg: Optional[int] = None
    bold: bool = False
    reverse: bool = False
    underline: bool = False
    blink: bool = False


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESC = re.compile(r"\x1b[^\[]|\x1b\[[0-9;:?]*[A-Za-ln-z]")


def _apply_sgr(state: Cell, params: str):
    codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.fg = state.bg = None
            state.bold = state.reverse = state.underline = state.blink = False
        elif c == 1:
            state.bold = True
        elif c == 22:
            state.bold = False
        elif c == 4:
            state.underline = True
        elif c == 24:
            state.underline = False
        elif c in (5, 6):
            state.blink = True
        elif c == 25:
            state.blink = False
        elif c == 7:
            state.reverse = True
        elif c == 27:
            state.reverse = False
        elif 30 <= c <= 37:
            state.fg = c - 30
        elif 90 <= c <= 97:
            state.fg = c - 90 + 8
        elif c == 39:
            state.fg = None
        elif 40 <= c <= 47:
            state.bg = c - 40
        elif 100 <= c <= 107:
            state.bg = c - 100 + 8
        elif c == 49:
            state.bg = None
        elif c in (38, 48) and i + 1 < len(codes):
            if codes[i + 1] == 5 and i + 2 < len(codes):
                value = codes[i + 2]
                i += 2
            elif codes[i + 1] == 2 and i + 4 < len(codes):
                value = tuple(codes[i + 2:i + 5])
                i += 4
            else:
                value = None
                i += 1
            if c == 38:
                state.fg = value
            else:
                state.bg = value
        i += 1


def parse_attr_row(line: str, width: int = 80):
    """One capture-pane -e row as `width` Cells."""
    state = Cell()
    cells = []
    pos = 0
    while pos < len(line):
        m = _SGR.match(line, pos)
        if m:
            _apply_sgr(state, m.group(1))
            pos = m.end()
            continue
        m = _OTHER_ESC.match(line, pos)
        if m:
            pos = m.end()
            continue
        ch = line[pos]
        pos += 1
        cell = Cell(ch, state.fg, state.bg, state.bold, state.reverse, state.underline, state.blink)
        cells.append(cell)
        if unicodedata.east_asian_width(ch) in ("W", "F"):
            cells.append(Cell("", state.fg, state.bg, state.bold, state.reverse, state.underline,
                              state.blink))
    while len(cells) < width:
        cells.append(Cell())
    return cells[:width]


# ------------------------------------------------------------------------------- session

class Pane:
    """Any program in a detached tmux pane (80 x 25 unless told) on a private tmux server.

    The program runs with a clean environment (PATH, HOME in the temp dir, LANG=C.UTF-8,
    TERM from tmux, the sanitizers' options where the suite sets them, plus `env`) in `cwd`; its exit code is kept, and the pane then runs a
    shell. When `pid_file` is given the command is expected to write its pid there.
    """
    ROWS = 25
    COLS = 80

    def __init__(self, command, env=None, cwd=None, term="xterm-256color", directory=None, size=None,
                 capture=False):
        self.COLS, self.ROWS = size or default_size()
        self.dir = directory or tempfile.mkdtemp(prefix="chat3-e2e-")
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home, exist_ok=True)
        # The server's socket lives in the session's directory: tmux leaves it behind on
        # kill-server, and the directory goes with the session.
        self.socket = os.path.join(self.dir, "tmux")
        self._pid_file = os.path.join(self.dir, "pid")
        self._exit_file = os.path.join(self.dir, "exit")
        self._closed = False
        base = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": self.home,
            "LANG": "C.UTF-8",
            "PS1": "$ ",
        }
        # On the sanitizer build a report must land where the suite looks for it.
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if key in os.environ:
                base[key] = os.environ[key]
        for key, value in (env or {}).items():
            if value is None:
                base.pop(key, None)
            else:
                base[key] = str(value)
        script = os.path.join(self.dir, "run.sh")
        self._capture_file = os.path.join(self.dir, "captured") if capture else None
        go = os.path.join(self.dir, "go")
        with open(script, "w") as f:
            if capture:  # the program starts once the pane's output is piped to the file
                f.write("while [ ! -e %s ]; do sleep 0.01; done\n" % shlex.quote(go))
            f.write("cd %s || exit 99\n" % shlex.quote(os.path.abspath(cwd or self.dir)))
            f.write("%s\n" % " ".join(shlex.quote(str(a)) for a in command))
            f.write('echo $? > %s.tmp && mv %s.tmp %s\n' % ((shlex.quote(self._exit_file),) * 3))
            f.write("exec /bin/sh\n")
        assignments = " ".join(shlex.quote("%s=%s" % kv) for kv in sorted(base.items()))
        pane_command = 'exec env -i TERM="$TERM" %s /bin/sh %s' % (assignments, shlex.quote(script))
        conf = os.path.join(self.dir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g status off\n")
            f.write("set -g remain-on-exit on\n")
            f.write("set -g default-terminal %s\n" % term)
            f.write("set -g history-limit 1000\n")
        # kill-server hangs up the pane: chat3 takes SIGHUP as an order to end and gives
        # back its line lock; whatever still runs after two seconds is killed.
        self._reaper = _Reaper(
            'tmux -S {sock} kill-server; p=$(cat {pid} 2>/dev/null); n=0; '
            'while [ -n "$p" ] && kill -0 "$p" 2>/dev/null && [ $n -lt 40 ]; do '
            'sleep 0.05; n=$((n+1)); done; [ -n "$p" ] && kill -9 "$p"; rm -rf {dir}'.format(
                sock=shlex.quote(self.socket), pid=shlex.quote(self._pid_file),
                dir=shlex.quote(self.dir)))
        self._tmux("-f", conf, "new-session", "-d", "-s", "main", "-x", str(self.COLS),
                   "-y", str(self.ROWS), pane_command)
        if capture:
            self._tmux("pipe-pane", "-t", "main", "cat >> %s" % shlex.quote(self._capture_file))
            open(go, "w").close()

    @staticmethod
    def pid_wrapper(directory, argv):
        """argv, run so that its pid lands in the pid file of a Pane on `directory`."""
        return ["/bin/sh", "-c", 'echo $$ > "$0"; exec "$@"', os.path.join(directory, "pid")] + \
            [str(a) for a in argv]

    # --- tmux

    def _tmux(self, *args, check=True) -> str:
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("TMUX", None)
        r = subprocess.run(["tmux", "-u", "-S", self.socket] + list(args), env=env,
                           stdin=subprocess.DEVNULL, capture_output=True)
        if check and r.returncode != 0:
            raise AssertionError("tmux %s: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
        return r.stdout.decode("utf-8", errors="replace")

    def _display(self, fmt) -> str:
        return self._tmux("display-message", "-p", "-t", "main", fmt).strip()

    # --- input

    def send_keys(self, *keys):
        self._tmux("send-keys", "-t", "main", *keys)

    def type(self, text: str):
        self._tmux("send-keys", "-t", "main", "-l", "--", text)

    def send_bytes(self, data: bytes):
        self._tmux("send-keys", "-t", "main", "-H", *("%02x" % b for b in data))

    # --- output

    def screen(self):
        rows = self._tmux("capture-pane", "-p", "-t", "main").split("\n")
        if rows and rows[-1] == "":
            rows.pop()
        return (rows + [""] * self.ROWS)[:self.ROWS]

    def row(self, n: int) -> str:
        return self.screen()[n - 1]

    def captured(self) -> bytes:
        try:
            with open(self._capture_file, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def screen_text(self) -> str:
        return "\n".join(self.screen())

    def screen_with_attrs(self):
        # -N: coloured blanks at the end of a row are cells too.
        rows = self._tmux("capture-pane", "-p", "-e", "-N", "-t", "main").split("\n")
        if rows and rows[-1] == "":
            rows.pop()
        return (rows + [""] * self.ROWS)[:self.ROWS]

    def cells(self):
        return [parse_attr_row(r, self.COLS) for r in self.screen_with_attrs()]

    def cell(self, row: int, col: int) -> Cell:
        return self.cells()[row - 1][col - 1]

    def alternate_screen(self) -> bool:
        return self._display("#{alternate_on}") == "1"

    def flag(self, name: str) -> str:
        """A tmux pane format variable: "cursor_flag", "mouse_any_flag", "pane_tty" ..."""
        return self._display("#{%s}" % name)

    def cursor(self):
        x, y = self._display("#{cursor_x} #{cursor_y}").split()
        return int(y) + 1, int(x) + 1

    def wait_for(self, what, timeout=5.0, row=None):
        def check():
            if callable(what) and not isinstance(what, re.Pattern):
                return what(self)
            text = self.row(row) if row else self.screen_text()
            if isinstance(what, str):
                return text if what in text else None
            return what.search(text)
        where = "row %d" % row if row else "the screen"
        return _wait(check, timeout, lambda: "%r on %s; the screen:\n%s" % (
            getattr(what, "pattern", what), where, self._dump()))

    def _dump(self) -> str:
        return "\n".join("%2d|%s" % (i + 1, r) for i, r in enumerate(self.screen()))

    # --- process

    def pid(self, timeout=5.0) -> int:
        def read():
            try:
                with open(self._pid_file) as f:
                    return int(f.read().strip() or 0)
            except (FileNotFoundError, ValueError):
                return 0
        return _wait(read, timeout, lambda: "chat3 to start; the screen:\n" + self._dump())

    def kill(self, sig=signal.SIGTERM):
        os.kill(self.pid(), sig)

    def exit_code(self):
        try:
            with open(self._exit_file) as f:
                return int(f.read().strip())
        except (FileNotFoundError, ValueError):
            return None

    def wait_exit(self, timeout=10.0) -> int:
        _wait(lambda: self.exit_code() is not None, timeout,
              lambda: "chat3 to end; the screen:\n" + self._dump())
        return self.exit_code()

    def shell(self, command: str):
        self.type(command)
        self.send_keys("Enter")

    def resize(self, cols: int, rows: int):
        self._tmux("resize-window", "-t", "main", "-x", str(cols), "-y", str(rows))
        self.COLS, self.ROWS = cols, rows

    def close(self):
        if self._closed:
            return
        self._closed = True
        self._end_program()
        self._tmux("kill-server", check=False)
        self._reaper.cancel()
        _remove_tree(self.dir)

    def _end_program(self):
        """SIGTERM first, so that chat3 ends as it would for the user and removes its
        line's lock file; SIGKILL only for a program that does not end within 3 s."""
        if self.exit_code() is not None:
            return
        try:
            with open(self._pid_file) as f:
                pid = int(f.read().strip())
            os.kill(pid, signal.SIGTERM)
        except (OSError, ValueError):
            return
        deadline = time.monotonic() + 3
        while self.exit_code() is None and time.monotonic() < deadline:
            time.sleep(POLL_SECONDS)
        if self.exit_code() is None:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Chat3Session(Pane):
    """build/chat3 in a Pane, with its own program directory, environment and line."""

    def __init__(self, program_dir=None, env=None, args=(), line=None, cwd=None,
                 data_files=None, term="xterm-256color", build_dir=None, size=None, run_as=None,
                 capture=False):
        self.build_dir = os.path.abspath(build_dir or default_build_dir())
        chat3 = os.path.join(self.build_dir, "chat3")
        if not os.access(chat3, os.X_OK):
            raise AssertionError("no chat3 binary at %s" % chat3)
        directory = tempfile.mkdtemp(prefix="chat3-e2e-")
        self.program_dir = os.path.abspath(program_dir or os.path.join(directory, "program"))
        os.makedirs(self.program_dir, exist_ok=True)
        install_program(self.program_dir, self.build_dir, data_files)
        self.line = line
        env = dict(env or {})
        if isinstance(line, (Room, NetRoom)):
            env.setdefault("CHAT_PORT1", line.link)
        program = [os.path.join(self.program_dir, "chat3")] + list(args)
        if run_as:
            program = run_as_user(run_as, [directory, self.program_dir]) + program
        command = self.pid_wrapper(directory, program)
        if isinstance(line, ExecRoom):
            command = line.command(command)
        super().__init__(command, env=env, cwd=cwd or self.program_dir, term=term,
                         directory=directory, size=size, capture=capture)




def run_as_user(user, directories):
    """The argv prefix that runs a program as `user` (root only), with `directories` opened
    to it: the first can be passed through, the others are written in as well."""
    import pwd
    entry = pwd.getpwnam(user)
    os.chmod(directories[0], 0o711)
    for d in directories[1:]:
        os.chmod(d, 0o777)
    return ["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid, "--clear-groups"]


def main():
    """Runs the calling test module; takes --build-dir DIR before the unittest arguments."""
    import unittest
    argv = list(sys.argv)
    if "--build-dir" in argv:
        i = argv.index("--build-dir")
        os.environ["CHAT3_BUILD_DIR"] = os.path.abspath(argv[i + 1])
        del argv[i:i + 2]
    unittest.main(module="__main__", argv=argv, verbosity=2)
