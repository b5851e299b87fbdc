"""Resizing end to end: a taller terminal's rows go to the display area, the input line and the
labels move down with it and come back up when it shrinks; a flood received meanwhile is all
in the log; a storm of resizes ends in one right screen; a terminal below 80 x 24 shows the
request to enlarge it until it fits again; the backscroll and file views at 100 x 40."""

import os
import re
import time
import unittest

from harness import Chat3Session, Room, day_logs, default_size, directory_with, main, quiet_env, quit_by_menu


def chat_env() -> bytes:
    return quiet_env(((12, 2),), texts=((22, b""),))  # the log on, in the program's directory


def message(i: int) -> str:
    return "[USR%05d:01:S%d]message number %d" % (i % 7, i % 7, i)


def numbers_on(s, first_row: int, last_row: int):
    """The message numbers on those rows, None for a row without one."""
    out = []
    for r in range(first_row, last_row + 1):
        m = re.search(r"message number (\d+)\b", s.row(r))
        out.append(int(m.group(1)) if m else None)
    return out


class ResizeEndToEnd(unittest.TestCase):
    def start(self, size=None):
        room = Room(quiet=True)
        self.addCleanup(room.close)
        self.program = directory_with(self, {"CHAT.ENV": chat_env()}, prefix="chat3-resize-")
        s = Chat3Session(program_dir=self.program, line=room, size=size)
        self.addCleanup(s.close)
        return room, s

    def wait_area(self, s, area_last: int, newest: int):
        """Rows 1 to area_last show the newest lines up to `newest`, one a row."""
        want = list(range(newest - area_last + 1, newest + 1))
        s.wait_for(lambda p: numbers_on(p, 1, area_last) == want, timeout=10)

    def flood(self, room, first: int, last: int):
        room.send(b"".join(message(i).encode("cp932") + b"\r\n" for i in range(first, last + 1)))

    def test_flood_through_a_taller_terminal_and_back(self):
        cols, rows = default_size()
        room, s = self.start()
        s.wait_for("入力＞", timeout=10, row=22)
        s.type("kept")
        self.flood(room, 1, 150)
        s.resize(120, 40)
        self.flood(room, 151, 300)
        s.resize(cols, rows)
        self.wait_area(s, 21, 300)
        s.wait_for("入力＞kept", row=22)
        self.assertIn("SHIFT", s.row(24))

        s.resize(120, 40)
        self.wait_area(s, 36, 300)
        s.wait_for("入力＞kept", row=37)
        self.assertEqual(s.cursor(), (37, 11), "the cursor after the text")
        self.assertIn("SHIFT", s.row(39))
        self.assertEqual(s.row(38).strip(), "")
        self.assertEqual(s.row(40).strip(), "")
        self.assertEqual([r.rstrip() for r in s.screen()[:36]], [r[:80].rstrip() for r in s.screen()[:36]],
                         "nothing right of column 80")

        s.resize(cols, rows)
        self.wait_area(s, 21, 300)
        s.wait_for("入力＞kept", row=22)
        s.send_keys("C-y")
        quit_by_menu(s)
        self.assertEqual(s.wait_exit(10), 0)
        with open(os.path.join(self.program, day_logs(self.program)[0]), "rb") as f:
            log = f.read().decode("cp932")
        missing = [i for i in range(1, 301) if (message(i) + "\r\n") not in log]
        self.assertEqual(missing, [], "every line is in the log")

    def test_a_storm_of_resizes_ends_in_one_right_screen(self):
        room, s = self.start()
        s.wait_for("入力＞", timeout=10, row=22)
        self.flood(room, 1, 100)
        self.wait_area(s, 21, 100)
        sizes = [(100, 40), (90, 30), (120, 50), (80, 26)]
        for i in range(40):
            s.resize(*sizes[i % len(sizes)])
            time.sleep(0.025)
        s.resize(100, 40)
        self.wait_area(s, 36, 100)
        s.wait_for("入力＞", row=37)
        self.assertIn("SHIFT", s.row(39))
        quit_by_menu(s)
        self.assertEqual(s.wait_exit(10), 0)

    def test_below_80_by_24_asks_to_enlarge_and_comes_back(self):
        room, s = self.start()
        s.wait_for("入力＞", timeout=10, row=22)
        self.flood(room, 1, 60)
        self.wait_area(s, 21, 60)
        s.resize(70, 20)
        s.wait_for("画面を 80x24 以上に広げてください")
        self.flood(room, 61, 80)
        s.resize(100, 40)
        self.wait_area(s, 36, 80)
        s.wait_for("入力＞", row=37)
        quit_by_menu(s)
        self.assertEqual(s.wait_exit(10), 0)

    def test_views_at_100_by_40(self):
        room, s = self.start(size=(100, 40))
        s.wait_for("入力＞", timeout=10, row=37)
        self.assertIn("SHIFT", s.row(39))
        self.flood(room, 1, 100)
        s.wait_for("message number 100")
        s.send_keys("PPage")  # opens the backscroll view on what the area's top rows held
        s.wait_for(lambda p: numbers_on(p, 1, 29) == list(range(65, 94)), timeout=10)
        separator = s.row(30)
        self.assertNotIn("message", separator)
        self.assertEqual(len(separator.rstrip()), 80, separator)
        s.send_keys("PPage")
        s.wait_for(lambda p: numbers_on(p, 1, 1) == [64])
        s.send_keys("Escape")
        s.wait_for(lambda p: numbers_on(p, 1, 36) == list(range(65, 101)))

        s.send_keys("S-F3")  # the help over rows 1 to 29, its edge on row 30
        s.wait_for("chat3 ヘルプ", row=1)
        edge = s.row(30)
        self.assertEqual(edge.index(" file "), 36, edge)
        self.assertNotEqual(s.row(29).strip(), "")
        s.send_keys("Escape")
        s.wait_for(lambda p: " file " not in p.row(30))
        quit_by_menu(s)
        self.assertEqual(s.wait_exit(10), 0)


if __name__ == "__main__":
    main()
