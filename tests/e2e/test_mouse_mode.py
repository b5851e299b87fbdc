"""The terminal's mouse reporting, read from the bytes chat3 sends to a pty of the test's own:
off while the mouse is not used (the user can select text), on once the settings use it."""
import os
import pty
import re
import select
import shutil
import signal
import struct
import tempfile
import time
import unittest

from harness import default_build_dir, usual_env, install_program, main

# Any mode that makes the terminal report the mouse, alone or among others in one sequence.
MOUSE_ENABLE = re.compile(rb"\x1b\[\?(?:[\d;]*;)?(?:9|1000|1001|1002|1003|1005|1006|1015)(?:;[\d;]*)?h")
STARTED = b"backscroll = "


def environment(use_mouse: bool) -> bytes:
    """A quiet CHAT.ENV (no log, no bell) with the mouse on or off."""
    return usual_env((
        (4, 1 if use_mouse else 0),  # use_mouse
        (10, 0),    # add_honorific: off
        (14, 0),    # auto_assign: off
        (298, 1),   # delimiter_index: the only one of the list
        (306, 0),   # highlight_mentions: off
    ), texts=((190, b"[::]"),))


class TerminalBytes:
    """chat3 /F on a pty of 80 x 25 whose master end the test reads."""

    def __init__(self, use_mouse: bool):
        self.dir = tempfile.mkdtemp(prefix="chat3-mouse-")
        chat3 = os.path.join(self.dir, "chat3")
        install_program(self.dir, default_build_dir())
        with open(os.path.join(self.dir, "CHAT.ENV"), "wb") as f:
            f.write(environment(use_mouse))
        env = {"PATH": "/usr/bin:/bin", "HOME": self.dir, "LANG": "C.UTF-8",
               "TERM": "xterm-256color", "CHAT_KITTY": "0"}
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                import fcntl
                import termios
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                os.chdir(self.dir)
                os.execve(chat3, [chat3, "/F"], env)
            finally:
                os._exit(127)
        self.data = b""

    def read_until(self, marker: bytes, timeout=10.0):
        deadline = time.monotonic() + timeout
        while marker not in self.data:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("%r not among the terminal bytes: %r" % (marker, self.data[-400:]))
            if select.select([self.fd], [], [], min(left, 0.05))[0]:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError("chat3 ended before %r: %r" % (marker, self.data[-400:]))
                self.data += chunk
        return self.data

    def end(self) -> int:
        """SIGTERM, every byte until the pty closes, the exit code."""
        os.kill(self.pid, signal.SIGTERM)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if not select.select([self.fd], [], [], 0.05)[0]:
                if os.waitpid(self.pid, os.WNOHANG)[0]:
                    self.pid = 0
                    break
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            self.data += chunk
        status = 0
        if self.pid:
            _, status = os.waitpid(self.pid, 0)
            self.pid = 0
        return os.waitstatus_to_exitcode(status)

    def close(self):
        if self.pid:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)
        shutil.rmtree(self.dir, ignore_errors=True)


class MouseMode(unittest.TestCase):
    def run_chat3(self, use_mouse):
        t = TerminalBytes(use_mouse)
        self.addCleanup(t.close)
        started = t.read_until(STARTED)
        return t, started

    def test_mouse_reporting_follows_the_setting(self):
        with self.subTest(use_mouse=0):
            t, started = self.run_chat3(use_mouse=False)
            self.assertIn(b"\x1b[?1049h", started)  # the program's screen is there
            self.assertIsNone(MOUSE_ENABLE.search(started), started)
            self.assertEqual(t.end(), 0)
            self.assertIsNone(MOUSE_ENABLE.search(t.data))
        with self.subTest(use_mouse=1):
            t, started = self.run_chat3(use_mouse=True)
            self.assertIsNotNone(MOUSE_ENABLE.search(started), started)
            self.assertEqual(t.end(), 0)
            # Switched off again on the way out.
            last_on = max(m.end() for m in MOUSE_ENABLE.finditer(t.data))
            self.assertIn(b"\x1b[?1002l", t.data[last_on:])


if __name__ == "__main__":
    main()
