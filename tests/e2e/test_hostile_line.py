"""Hostile bytes from the line end to end: a lone ESC holds nothing up, and no control byte
reaches the log."""
import os
import shutil
import tempfile
import unittest

from harness import Chat3Session, Room, main, quit_by_menu

TITLE = "おしゃべりしましょ"


class LoneEscape(unittest.TestCase):
    def test_a_lone_escape_holds_nothing_up_and_no_control_reaches_the_log(self):
        program = tempfile.mkdtemp(prefix="chat3-hostile-")
        try:
            with Room() as room, Chat3Session(program_dir=program, line=room) as s:
                s.wait_for(TITLE)
                s.wait_for("入力＞", row=22)
                room.send(b"[USR00002:01:Taro]before\x1b")  # and never a letter
                s.type("still typing")
                s.wait_for("still typing", row=22)
                # A line feed ends the skip and the line; a lead byte never pairs with ESC.
                room.send(b"\n[USR00002:01:Taro]hi \x81\x1b[2J\x81\x1b[31mRED\r\n")
                s.wait_for("RED")
                s.wait_for("[USR00002:01:Taro]before")
                quit_by_menu(s)
                self.assertEqual(s.wait_exit(10), 0)
            logs = [n for n in os.listdir(program) if n.startswith("CB.")]
            self.assertEqual(len(logs), 1, os.listdir(program))
            with open(os.path.join(program, logs[0]), "rb") as f:
                log = f.read()
            self.assertIn(b"[USR00002:01:Taro]before\r\n", log)
            self.assertIn(b"[USR00002:01:Taro]hi \x81\xac\x81\xacRED\r\n", log)
            self.assertEqual([b for b in log.replace(b"\r\n", b"") if b < 0x20], [], log)
        finally:
            shutil.rmtree(program, ignore_errors=True)


if __name__ == "__main__":
    main()
