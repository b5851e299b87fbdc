"""Hostile bytes from the line end to end: a lone ESC holds nothing up, no control byte
reaches the log, and a colour sequence split between reads is still skipped whole."""
import os
import re
import shutil
import tempfile
import unittest

from harness import Chat3Session, ExecRoom, Room, day_logs, main, quit_by_menu

TITLE = "おしゃべりしましょ"


def the_days_log(test, program) -> bytes:
    """The one log file the run left in its program directory."""
    logs = day_logs(program)
    test.assertEqual(len(logs), 1, os.listdir(program))
    with open(os.path.join(program, logs[0]), "rb") as f:
        return f.read()


def without_time_marks(log: bytes) -> bytes:
    """The log with the marks it writes when the minute turns, so a run may cross one."""
    return re.sub(rb"<--\d\d:\d\d:\d\d-->\r\n", b"", log)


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
            log = the_days_log(self, program)
            self.assertIn(b"[USR00002:01:Taro]before\r\n", log)
            self.assertIn(b"[USR00002:01:Taro]hi \x81\xac\x81\xacRED\r\n", log)
            self.assertEqual([b for b in log.replace(b"\r\n", b"") if b < 0x20], [], log)
        finally:
            shutil.rmtree(program, ignore_errors=True)


class SplitColourSequence(unittest.TestCase):
    """On the parent's line the room's 9600 bps pacing writes 9 bytes every 10 ms. Each line is
    45 bytes with both ESCs at the end of a 9-byte write, so the rest of every sequence comes in
    a later read, after chat3 has emptied what it had."""

    LINES = 26

    @staticmethod
    def line(n):
        text = "[USR00005:01:Ans]\x1b[33;44mカラフル！\x1b[0m %03d\r\n" % n
        data = text.encode("cp932")
        assert len(data) == 45 and data.index(b"\x1b") % 9 == 8 and data.rindex(b"\x1b") % 9 == 8
        return data

    def test_a_sequence_split_between_reads_is_skipped_whole_on_the_parents_line(self):
        program = tempfile.mkdtemp(prefix="chat3-colour-")
        try:
            with ExecRoom("--baud", "9600") as room, \
                    Chat3Session(program_dir=program, line=room) as s:
                s.wait_for("入力＞", timeout=10, row=22)
                room.send(b"".join(self.line(n) for n in range(1, self.LINES + 1)))
                s.wait_for(" %03d" % self.LINES)
                screen = s.screen_text()
                self.assertNotIn("[33;44m", screen)
                self.assertNotIn("[0m", screen)
                self.assertIn("[USR00005:01:Ans]カラフル！ %03d" % self.LINES, screen)
                quit_by_menu(s)
                self.assertEqual(s.wait_exit(10), 0)
            log = the_days_log(self, program)
            expected = b"".join(("[USR00005:01:Ans]カラフル！ %03d\r\n" % n).encode("cp932")
                                for n in range(1, self.LINES + 1))
            self.assertIn(expected, without_time_marks(log))
        finally:
            shutil.rmtree(program, ignore_errors=True)


if __name__ == "__main__":
    main()
