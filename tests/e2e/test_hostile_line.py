"""Hostile bytes from the line end to end: a lone ESC holds nothing up, no control byte
reaches the log, a colour sequence split between reads is still skipped whole, and what
chat3 writes to its terminal is only its own sequences however hostile the line."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import Chat3Session, ExecRoom, Room, day_logs, default_build_dir, main, quit_by_menu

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


# What a hostile service would like a terminal to see or answer: device attributes, cursor and
# status reports, ENQ, DECRQSS, the clipboard read, window reports, titles, strings, 8-bit
# controls and a sequence far too long.
QUERIES = [
    b"\x1b[c", b"\x1b[>c", b"\x1b[=c", b"\x1b[6n", b"\x1b[?6n", b"\x1b[5n", b"\x05",
    b"\x1bP$qm\x1b\\", b"\x1bP$q\"p\x1b\\", b"\x1b]52;c;?\x07", b"\x1b]52;p;?\x1b\\",
    b"\x1b[18t", b"\x1b[14t", b"\x1b[21t", b"\x1b[?u", b"\x1b[?2026$p", b"\x1b[>0q",
    b"\x1b]0;owned\x07", b"\x1b]10;?\x07", b"\x1bPq#0;2;0;0;0\x1b\\", b"\x1b_Gf=24\x1b\\",
    b"\x1b^pm\x1b\\", b"\x1bXsos\x1b\\", b"\x9b6n", b"\x9bc", b"\x9d0;t\x9c", b"\x90q\x9c",
    b"\xc2\x9b6n", b"\x1b[" + b"9" * 300, b"\x1b[?1049l\x1b[?1000h\x1b[2J", b"\x81\x1b[c\x81",
]
# The one query chat3 itself asks, once at the start: does the terminal speak kitty's keys.
OWN_QUERY = b"\x1b[?u\x1b[c"
LEAVE_SCREEN = b"\x1b[?1049l"


def allow_list_verdict(test, output: bytes) -> str:
    """What the allow-list checker built beside chat3 says of `output`."""
    checker = os.path.join(default_build_dir(), "allow_list_check")
    if not os.access(checker, os.X_OK):
        test.fail("no allow_list_check at %s (build the target allow_list_check)" % checker)
    with tempfile.NamedTemporaryFile(prefix="chat3-output-") as f:
        f.write(output)
        f.flush()
        r = subprocess.run([checker, f.name], capture_output=True)
    return "" if r.returncode == 0 else r.stdout.decode(errors="replace") + r.stderr.decode(errors="replace")


class HostileQueries(unittest.TestCase):
    def test_only_chat3s_own_sequences_reach_the_terminal_and_nothing_is_answered(self):
        with Room() as room, Chat3Session(line=room, capture=True) as s:
            s.wait_for(TITLE)
            s.wait_for("入力＞", row=22)
            for n, query in enumerate(QUERIES):
                room.send(b"[USR00002:01:Eve]" + query + b"zz Q%02d\r\n" % n)
            room.send(b"[USR00002:01:Eve]the end\r\n")
            s.wait_for("the end")
            # Whatever a query made the terminal answer would stand in the input line now.
            self.assertEqual(s.row(22).rstrip(), "入力＞")
            s.type("bye")
            s.send_keys("Enter")
            room.wait_recorded(b"bye\r")
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)
            self.assertEqual(room.recorded(), b"bye\r", "chat3 answered on the line")
            # The pane's output reaches the file a little after it is written.
            deadline = time.monotonic() + 5
            while LEAVE_SCREEN not in s.captured() and time.monotonic() < deadline:
                time.sleep(0.05)
            output = s.captured()
        self.assertIn(LEAVE_SCREEN, output)
        self.assertIn("Q%02d" % (len(QUERIES) - 1), output.decode("utf-8", errors="replace"))
        self.assertEqual(output.count(OWN_QUERY), 1, output)
        self.assertEqual(allow_list_verdict(self, output.replace(OWN_QUERY, b"", 1)), "")


if __name__ == "__main__":
    main()
