"""Bracketed paste end to end: tmux pastes with the marks only while chat3 has asked for
them; three pasted lines wait behind the question and go out only with Enter."""

import os
import shutil
import tempfile
import unittest

from harness import Chat3Session, Room, usual_env, main, quit_by_menu


class PasteEndToEnd(unittest.TestCase):
    def start(self, room, capture=False):
        program = tempfile.mkdtemp(prefix="chat3-paste-")
        self.addCleanup(shutil.rmtree, program, True)
        with open(os.path.join(program, "CHAT.ENV"), "wb") as f:
            f.write(usual_env(()))
        s = Chat3Session(program_dir=program, line=room, capture=capture)
        self.addCleanup(s.close)
        s.wait_for("入力＞", timeout=10, row=22)
        return s

    def paste(self, s, text):
        s._tmux("set-buffer", "-b", "p", "--", text)
        s._tmux("paste-buffer", "-p", "-d", "-b", "p", "-t", "main")

    def test_three_lines_wait_for_enter(self):
        with Room(quiet=True) as room:
            s = self.start(room)
            self.paste(s, "first\nsecond\nthird")
            s.wait_for("3 行を送信しますか")
            self.assertNotIn(b"first", room.recorded())
            s.send_keys("Enter")
            room.wait_recorded(b"first\rsecond\rthird\r")

    def test_one_line_stays_in_the_input_line(self):
        with Room(quiet=True) as room:
            s = self.start(room)
            self.paste(s, "hello\n")
            s.wait_for("入力＞hello", row=22)
            self.assertNotIn(b"hello", room.recorded())
            s.send_keys("Enter")
            room.wait_recorded(b"hello\r")

    def test_mode_is_off_after_the_run(self):
        with Room(quiet=True) as room:
            s = self.start(room, capture=True)
            self.assertIn(b"\x1b[?2004h", s.captured())
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)
            out = s.captured()
            self.assertGreater(out.rfind(b"\x1b[?2004l"), out.rfind(b"\x1b[?2004h"))


if __name__ == "__main__":
    main()
