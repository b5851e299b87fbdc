"""Logging in through a real telnet server no one here wrote (inetutils telnetd on a loopback
port, its login program a script that asks as login does): the prompts show, the answers go
out at once, and the password is masked and never on screen, in the backscroll or the log."""

import os
import socket
import subprocess
import threading
import time
import unittest

from harness import Chat3Session, day_logs, directory_with, logged_env, main, quit_by_menu

TELNETD = "/usr/sbin/telnetd"
HERE = os.path.dirname(os.path.abspath(__file__))
PASSWORD = "pw-Zq81x"


class Telnetd:
    """telnetd started inetd-style on one connection to a port of 127.0.0.1."""

    def __init__(self, record):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(1)
        self.port = self.sock.getsockname()[1]
        self.process = None
        command = "%s %s" % (os.path.join(HERE, "login_prompts.sh"), record)
        self.thread = threading.Thread(target=self._serve, args=(command,), daemon=True)
        self.thread.start()

    def _serve(self, command):
        try:
            conn, _ = self.sock.accept()
        except OSError:
            return
        self.process = subprocess.Popen([TELNETD, "-h", "-E", command], stdin=conn, stdout=conn,
                                        stderr=subprocess.DEVNULL)
        conn.close()

    def close(self):
        self.sock.close()
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def display_rows(s):
    return [r.rstrip() for r in s.screen()[:21]]


@unittest.skipUnless(os.access(TELNETD, os.X_OK), "inetutils-telnetd is not installed")
class RealTelnetd(unittest.TestCase):
    def test_login_and_password_through_telnetd(self):
        program = directory_with(self, {"CHAT.ENV": logged_env()}, prefix="chat3-telnetd-")
        record = os.path.join(program, "answers")
        server = Telnetd(record)
        self.addCleanup(server.close)
        s = Chat3Session(program_dir=program, env={"CHAT_PORT1": "telnet:127.0.0.1:%d" % server.port})
        self.addCleanup(s.close)
        s.wait_for("入力＞", row=22, timeout=10)
        s.wait_for(lambda p: "login:" in display_rows(p), timeout=5)

        s.type("ux3")
        s.wait_for("入力＞ux3", row=22)
        t0 = time.monotonic()
        s.send_keys("Enter")
        # The server asks for the password only once the name has come: seeing its prompt
        # shows that the answer went out at once and the prompt was shown soon after.
        s.wait_for(lambda p: "Password:" in display_rows(p), timeout=1.5)
        self.assertLess(time.monotonic() - t0, 1.5, "the answer to a prompt was held")

        s.type(PASSWORD)
        s.wait_for("入力＞" + "*" * len(PASSWORD), row=22)
        self.assertNotIn(PASSWORD, s.screen_text())
        s.send_keys("Enter")
        s.wait_for("welcome ux3", timeout=5)
        self.assertNotIn(PASSWORD, s.screen_text())

        s.send_keys("PageUp")
        s.wait_for(lambda p: p.row(15).startswith("────"))
        self.assertNotIn(PASSWORD, s.screen_text())
        s.send_keys("Escape")
        s.wait_for(lambda p: not p.row(15).startswith("────"))
        quit_by_menu(s)
        self.assertEqual(s.wait_exit(10), 0)

        with open(record) as f:
            self.assertEqual(f.read().split("\n")[:2], ["ux3", PASSWORD])
        names = day_logs(program)
        self.assertEqual(len(names), 1, names)
        with open(os.path.join(program, names[0]), "rb") as f:
            log = f.read()
        self.assertNotIn(PASSWORD.encode(), log)
        self.assertIn(b"Password: ", log)


if __name__ == "__main__":
    main()
