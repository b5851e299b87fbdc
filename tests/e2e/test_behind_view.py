"""New lines behind a view end to end: while the backscroll view covers the upper rows, a line
from the room puts "新着" (black on yellow) at the right end of the separator row and a line
that names the user "指名" (white on red); paging forward to the end or closing the view takes
the mark away, and with nothing waiting the separator is whole. Over member windows the mark
stays until the view closes and the windows are back."""

import unittest

from harness import Chat3Session, Room, directory_with, usual_env, main, quit_by_menu

YELLOW = (3, 11)
RED = (1, 9)
SEPARATOR = "─" * 80


def separator_is_whole(s):
    return s.row(15).rstrip() == SEPARATOR


class BehindViewEndToEnd(unittest.TestCase):
    def start(self, room, numbers=()):
        program = directory_with(self, {
            "CHAT.ENV": usual_env(numbers),
            "HANDLE.TXT": "まさる\r\n".encode("cp932"),
        }, prefix="chat3-behind-")
        s = Chat3Session(program_dir=program, line=room)
        self.addCleanup(s.close)
        s.wait_for("入力＞", timeout=10, row=22)
        return s

    def fill(self, s, room, n):
        for i in range(1, n + 1):
            room.send_line(f"[USR00001:01:Ann]earlier {i}")
        s.wait_for(f"earlier {n}", row=21)

    def step(self, s, key, *tops):
        """One key a line; each scroll drops the keys typed meanwhile, so each is awaited."""
        for n in tops:
            s.send_keys(key)
            s.wait_for(f"earlier {n}", row=1)

    def test_a_tall_view_marks_its_own_separator(self):
        with Room(quiet=True) as room:
            program = directory_with(self, {"CHAT.ENV": usual_env()}, prefix="chat3-behind-")
            s = Chat3Session(program_dir=program, line=room, size=(100, 40))
            self.addCleanup(s.close)
            s.wait_for("入力＞", timeout=10, row=37)
            for i in range(1, 61):
                room.send_line(f"[USR00001:01:Ann]earlier {i}")
            s.wait_for("earlier 60")
            s.send_keys("PPage")  # 29 rows of view, the separator on row 30
            s.wait_for("earlier 25", row=1)
            s.wait_for("earlier 53", row=29)
            s.wait_for(lambda p: p.row(30).rstrip() == SEPARATOR)
            room.send_line("[USR00001:01:Ann]while you read")
            s.wait_for(lambda p: p.row(30).rstrip().endswith("新着"))
            self.assertEqual(s.row(30).rstrip(), "─" * 76 + "新着")
            self.assertIn(s.cell(30, 77).bg, YELLOW)
            self.assertNotIn("新着", s.row(15))
            s.send_keys("Escape")
            s.wait_for(lambda p: "新着" not in p.screen_text())
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)

    def test_lines_and_a_mention_behind_the_backscroll_view(self):
        with Room(quiet=True) as room:
            s = self.start(room)
            self.fill(s, room, 40)
            s.send_keys("PPage")  # opens the view at its end
            s.wait_for(separator_is_whole)
            s.wait_for("earlier 20", row=1)
            self.step(s, "PPage", 19, 18, 17)  # three lines back
            self.assertTrue(separator_is_whole(s), "nothing waits yet")

            room.send_line("[USR00001:01:Ann]while you read")
            s.wait_for("while you read", row=21)
            s.wait_for(lambda p: p.row(15).rstrip().endswith("新着"))
            self.assertEqual(s.row(15).rstrip(), "─" * 76 + "新着")
            mark = s.cell(15, 77)
            self.assertIn(mark.bg, YELLOW, mark)
            self.assertIn(mark.fg, (0, None), mark)
            self.assertIn(s.cell(15, 76).fg, YELLOW, "the separator goes on up to the mark")

            room.send_line("[USR00002:01:Bob]まさるさん、いる？")
            s.wait_for(lambda p: p.row(15).rstrip().endswith("指名"))
            self.assertIn(s.cell(15, 77).bg, RED, s.cell(15, 77))
            room.send_line("[USR00001:01:Ann]later")
            s.wait_for("later", row=21)
            self.assertTrue(s.row(15).rstrip().endswith("指名"), "a mention outlasts the lines after it")

            self.step(s, "NPage", 18, 19, 20)  # where the view opened: three lines short of the new end
            self.assertTrue(s.row(15).rstrip().endswith("指名"), s.row(15))
            self.step(s, "NPage", 21, 22)
            self.assertTrue(s.row(15).rstrip().endswith("指名"), s.row(15))
            self.step(s, "NPage", 23)  # the end: seen
            s.wait_for(separator_is_whole)
            self.assertIn(s.cell(15, 80).fg, YELLOW)

            s.send_keys("F8")
            s.wait_for("later", row=21)
            s.wait_for(lambda p: not p.row(15).startswith("─"))
            room.send_line("[USR00002:01:Bob]まさるさん？")
            s.wait_for("まさるさん？", row=21)
            s.send_keys("PPage")
            s.wait_for(separator_is_whole)
            s.send_keys("F8")
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)

    def test_member_windows_behind_the_view(self):
        with Room(quiet=True) as room:
            s = self.start(room, numbers=((306, 0),))  # mentions not coloured: no 指名 either
            for text in ("[USR00001:01:Ann]good evening", "[USR00002:01:Bob]hello"):
                room.send_line(text)
                s.wait_for(text)
            s.send_keys("C-w")
            s.type("3")
            s.wait_for(lambda p: p.row(15).rstrip() == " その他大勢")
            s.send_keys("PPage")
            s.wait_for(separator_is_whole)
            room.send_line("[USR00001:01:Ann]まさるさん、for window one")
            s.wait_for("for window one", row=21)
            s.wait_for(lambda p: p.row(15).rstrip().endswith("新着"))
            s.send_keys("F8")
            s.wait_for(lambda p: p.row(15).rstrip() == " その他大勢")
            self.assertEqual(s.row(1).rstrip(), " Ann")
            self.assertIn("for window one", s.row(3))
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)


if __name__ == "__main__":
    main()
