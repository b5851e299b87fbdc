"""Logging in to a service over telnet with chat3 alone: the room asks "login: " and
"Password: " without line feeds; each prompt shows soon after it arrives, the answer goes out
at once, and the password is masked in the input line and never on screen, in the backscroll
or in the log."""

import os
import time
import unittest

from harness import Chat3Session, NetRoom, day_logs, directory_with, logged_env, main, quit_by_menu

PASSWORD = "s3cret"
WELCOME = "ようこそチャットルームへ"


def display_rows(s):
    return [r.rstrip() for r in s.screen()[:21]]


class NetworkLogin(unittest.TestCase):
    def test_prompts_show_answers_go_out_at_once_and_the_password_stays_hidden(self):
        program = directory_with(self, {"CHAT.ENV": logged_env()}, prefix="chat3-login-")
        with NetRoom("--telnet", "--login") as room:
            s = Chat3Session(program_dir=program, line=room)
            self.addCleanup(s.close)
            s.wait_for("入力＞", row=22, timeout=10)
            s.wait_for(lambda p: "login:" in display_rows(p), timeout=0.5)

            s.type("ux3")
            s.wait_for("入力＞ux3", row=22)
            t0 = time.monotonic()
            s.send_keys("Enter")
            room.wait_recorded(b"ux3\r", timeout=1.0)
            self.assertLess(time.monotonic() - t0, 1.0, "the answer to a prompt was held")

            s.wait_for(lambda p: "Password:" in display_rows(p), timeout=1.0)
            s.type(PASSWORD)
            s.wait_for("入力＞" + "*" * len(PASSWORD), row=22)
            self.assertNotIn(PASSWORD, s.screen_text())
            s.send_keys("Enter")
            room.wait_recorded(PASSWORD.encode() + b"\r", timeout=1.0)
            s.wait_for(WELCOME)
            self.assertNotIn(PASSWORD, s.screen_text())
            s.type("abc")
            s.wait_for("入力＞abc", row=22)  # the mask ended with the prompt's line

            s.send_keys("PageUp")
            s.wait_for(lambda p: p.row(15).startswith("────"))
            self.assertNotIn(PASSWORD, s.screen_text())
            s.send_keys("Escape")
            s.wait_for(lambda p: not p.row(15).startswith("────"))
            s.send_keys("Escape")
            s.wait_for(lambda p: p.row(22).rstrip() == "入力＞")
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)
        names = day_logs(program)
        self.assertEqual(len(names), 1, names)
        with open(os.path.join(program, names[0]), "rb") as f:
            log = f.read()
        self.assertNotIn(PASSWORD.encode(), log)
        self.assertEqual(log.count(b"login: "), 1, log)
        self.assertEqual(log.count(b"Password: \r\n"), 1, log)
        self.assertIn(WELCOME.encode("cp932"), log)


if __name__ == "__main__":
    main()
