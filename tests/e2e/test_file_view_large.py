"""The file view over files that are large or change while shown: the day's log of a room
that keeps talking, whose end function 17 reaches after more was logged and which the view
then follows without a key; a 100 MB UTF-8 file
opened, paged, taken to its end and searched; a file cut short while viewed, which closes the
view with its word."""

import os
import re
import shutil
import tempfile
import time
import unittest

from harness import Chat3Session, Room, day_logs, usual_env, main, quit_by_menu

TO_END = ("C-k", "e")  # function 17 in the shipped key file
TO_START = ("C-k", "b")  # function 16


def dos(path: str) -> str:
    return "C:" + path.replace("/", "\\")


class LargeFileViewEndToEnd(unittest.TestCase):
    def start(self, room, numbers=(), texts=()):
        program = tempfile.mkdtemp(prefix="chat3-large-")
        self.addCleanup(shutil.rmtree, program, True)
        with open(os.path.join(program, "CHAT.ENV"), "wb") as f:
            f.write(usual_env(numbers, texts))
        s = Chat3Session(program_dir=program, line=room)
        self.addCleanup(s.close)
        s.wait_for("入力＞", timeout=10, row=22)
        return s

    def open_only_file_of(self, s, directory, first_row, timeout=10):
        """Function 14 in a directory that holds one file: the chooser lists the drive item,
        ".", ".." and it."""
        s.send_keys("S-F1")
        s.wait_for("ドライブ切り換え")
        s.send_keys("Enter")
        s.wait_for("パス名（ドライブ指定可）")
        s.type(dos(directory))
        s.send_keys("Enter")
        s.wait_for(lambda p: len([r for r in p.screen() if ".." in r]) > 0)
        s.send_keys("Down", "Down", "Down", "Enter")
        s.wait_for(first_row, row=1, timeout=timeout)

    def close_view_and_chooser(self, s):
        s.send_keys("Escape")  # the chooser the view came from comes back
        s.wait_for("ドライブ切り換え")
        s.send_keys("Escape")
        s.wait_for(lambda p: " file " not in p.row(15) and "ドライブ切り換え" not in p.screen_text())

    def to_end_until(self, s, last_row, timeout=10):
        """Function 17 until row 14 shows last_row: the log is written at idle moments."""
        deadline = time.monotonic() + timeout
        while True:
            s.send_keys(*TO_END)
            try:
                return s.wait_for(last_row, row=14, timeout=0.5)
            except AssertionError:
                if time.monotonic() > deadline:
                    raise

    def test_the_day_log_of_a_talking_room_is_followed_to_its_new_end(self):
        logs = tempfile.mkdtemp(prefix="chat3-logs-")
        self.addCleanup(shutil.rmtree, logs, True)
        with Room(quiet=True) as room:
            s = self.start(room, numbers=((12, 2),), texts=((22, dos(logs + "/").encode()),))
            for i in range(1, 31):
                room.send_line("[ABC12345:01:Taro]before %d" % i)
            s.wait_for("before 30")
            deadline = time.monotonic() + 10
            while not day_logs(logs) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertTrue(day_logs(logs), "the day's log was written")
            self.open_only_file_of(s, logs, "before 1")
            self.to_end_until(s, re.compile(r"before 30"))
            s.send_keys("PPage")  # function 18: a line back, off the end
            s.wait_for("before 16", row=1)
            for i in range(1, 11):
                room.send_line("[ABC12345:01:Taro]after %d" % i)
            s.wait_for("after 10")  # in the display area below the view
            time.sleep(0.5)
            self.assertIn("before 16", s.row(1), "scrolled back, the view stays")
            self.to_end_until(s, re.compile(r"after 10"))
            # At the end the view follows the log without a key, as less +F does.
            for i in range(11, 21):
                room.send_line("[ABC12345:01:Taro]after %d" % i)
            s.wait_for("after 20", row=14, timeout=10)
            self.assertIn("after 7", s.row(1))
            s.send_keys(*TO_START)
            s.wait_for("before 1", row=1)
            self.close_view_and_chooser(s)
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)

    def test_a_100_mb_file_opens_pages_and_searches(self):
        files = tempfile.mkdtemp(prefix="chat3-big-")
        self.addCleanup(shutil.rmtree, files, True)
        line = "の行 " + "あいうえお" * 8 + "\n"  # UTF-8, about 130 bytes
        n = 100_000_000 // len(line.encode())
        half = n // 2
        with open(os.path.join(files, "BIG.TXT"), "wb") as f:
            body = "".join("%d" % i + line for i in range(half))
            f.write(body.encode())
            f.write("針 needle\n".encode())
            f.write("".join("%d" % i + line for i in range(half, n)).encode())
        self.assertGreater(os.path.getsize(os.path.join(files, "BIG.TXT")), 100_000_000)
        with Room(quiet=True) as room:
            s = self.start(room)
            self.open_only_file_of(s, files, re.compile(r"^0の行 あいうえお"))
            self.assertNotIn("ファイルが大きすぎます", s.screen_text())
            for i in (1, 2):  # function 19: a line each
                s.send_keys("NPage")
                s.wait_for(re.compile(r"^%dの行" % i), row=1)
            s.send_keys(*TO_END)
            s.wait_for(re.compile(r"^%dの行" % (n - 1)), row=14, timeout=10)
            s.send_keys(*TO_START)
            s.wait_for(re.compile(r"^0の行"), row=1)
            s.type("needle")
            s.send_keys("F7")
            s.wait_for("針 needle", row=1, timeout=60)
            s.send_keys("NPage")
            s.wait_for(re.compile(r"^%dの行" % half), row=1)
            self.close_view_and_chooser(s)
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)

    def test_a_file_cut_short_while_viewed_closes_the_view_with_its_word(self):
        files = tempfile.mkdtemp(prefix="chat3-cut-")
        self.addCleanup(shutil.rmtree, files, True)
        path = os.path.join(files, "CUT.TXT")
        with open(path, "wb") as f:
            f.write(b"".join(b"row %d\r\n" % i for i in range(1, 101)))
        with Room(quiet=True) as room:
            s = self.start(room)
            self.open_only_file_of(s, files, "row 1")
            for i in (2, 3):
                s.send_keys("NPage")
                s.wait_for("row %d" % i, row=1)
            os.truncate(path, 20)
            s.send_keys("NPage")
            s.wait_for("ファイルが短くなりました。")
            s.wait_for(lambda p: " file " not in p.row(15))
            self.assertNotIn("row 3", s.screen_text())
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)


if __name__ == "__main__":
    main()
