"""The terminal's title end to end: tmux's pane_title names chat3 and its state while it runs
("chat3 — N members", "chat3 — 断" offline, a mark while a mention waits unseen) and is the
one it found again after every way out: F10, SIGTERM, a crash signal, a fatal error."""

import os
import re
import signal
import time
import unittest

from harness import Chat3Session, Room, directory_with, main, quiet_env, quit_by_menu

PROMPT = "入力＞"
HANDLE = "まさる"


def program(test, env=None):
    return directory_with(test, {"CHAT.ENV": env or quiet_env()}, prefix="chat3-program-")


class Title(unittest.TestCase):
    def title(self, s):
        return s._display("#{pane_title}")

    def before(self, s):
        # tmux titles a new pane with the host's name, and chat3 starts on such a pane.
        return s._display("#{host}")

    def wait_title(self, s, what):
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            t = self.title(s)
            if (what.search(t) if hasattr(what, "search") else t == what):
                return t
            time.sleep(0.05)
        self.fail("pane_title %r, not %r" % (self.title(s), what))

    def test_the_title_follows_the_run(self):
        with Room(quiet=True) as room, Chat3Session(program_dir=program(self), line=room) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            s.type("hello all")
            s.send_keys("Enter")
            s.wait_for("%s]hello all" % HANDLE)
            self.wait_title(s, "chat3 — 1 member")
            room.send_line("[USR00002:01:Taro]%sさん" % HANDLE)
            self.wait_title(s, "(!) chat3 — 2 members")  # a mention waits unseen
            s.send_keys("Right")  # a key: the user looked
            self.wait_title(s, "chat3 — 2 members")

    def test_offline_the_title_says_so(self):
        with Chat3Session(args=["/F"], program_dir=program(self)) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            self.wait_title(s, "chat3 — 断")

    def test_every_way_out_puts_the_title_back(self):
        ways = [("F10", quit_by_menu, 0),
                ("SIGTERM", lambda s: s.kill(signal.SIGTERM), 0),
                ("SIGUSR1", lambda s: s.kill(signal.SIGUSR1), 128 + signal.SIGUSR1)]
        for name, take_it, code in ways:
            with self.subTest(way=name), Chat3Session(args=["/F"], program_dir=program(self),
                                                      capture=True) as s:
                s.wait_for(PROMPT, row=22, timeout=10)
                self.wait_title(s, "chat3 — 断")
                take_it(s)
                self.assertEqual(s.wait_exit(), code)
                self.wait_title(s, self.before(s))
                self.assertEqual(s.captured().count(b"\x1b[22;0t"), 1)
                self.assertEqual(s.captured().count(b"\x1b[23;0t"), 1)

    def test_a_fatal_error_puts_the_title_back(self):
        # Port number 7 can only come from a damaged CHAT.ENV: the serial service refuses it.
        with Room() as room, Chat3Session(line=room, program_dir=program(self, quiet_env(((0, 7),))),
                                          capture=True) as s:
            self.assertEqual(s.wait_exit(), 1)
            s.wait_for("ポート番号が異常です。")
            captured = s.captured()
            self.assertEqual(captured.count(b"\x1b[22;0t"), captured.count(b"\x1b[23;0t"))
            self.assertEqual(self.title(s), self.before(s))


if __name__ == "__main__":
    main()
