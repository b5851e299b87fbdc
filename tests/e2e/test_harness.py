"""The harness reads tmux's screen as the tests expect: colours, wide characters, rows."""
import unittest

from harness import Pane, main


class ScreenReading(unittest.TestCase):
    def test_cells_carry_colours_and_wide_characters(self):
        script = (r"printf '\033[1;97;42mAB\033[0m\033[30;46m漢\033[m x\033[7mR\033[27m"
                  r"\033[93;103mY\033[m\n\033[43m%80s\033[m\n\033[25;70Hend'; sleep 30" % "")
        pane = Pane(["sh", "-c", script])
        try:
            pane.wait_for("end", row=25)
            cells = pane.cells()
        finally:
            pane.close()
        row = cells[0]
        cases = [  # column, char, fg, bg, bold, reverse
            (1, "A", 15, 2, True, False),
            (2, "B", 15, 2, True, False),
            (3, "漢", 0, 6, False, False),
            (4, "", 0, 6, False, False),
            (5, " ", None, None, False, False),
            (6, "x", None, None, False, False),
            (7, "R", None, None, False, True),
            (8, "Y", 11, 11, False, False),
        ]
        for col, ch, fg, bg, bold, reverse in cases:
            with self.subTest(col=col):
                c = row[col - 1]
                self.assertEqual((c.ch, c.fg, c.bg, c.bold, c.reverse), (ch, fg, bg, bold, reverse))
        self.assertEqual({c.bg for c in cells[1]}, {3})  # coloured blanks to the row's end
        self.assertEqual(len(cells), 25)
        self.assertTrue(all(len(r) == 80 for r in cells))
        self.assertEqual("".join(c.ch for c in cells[24][69:72]), "end")

    def test_exit_code_and_shell_afterwards(self):
        pane = Pane(["sh", "-c", "exit 7"])
        try:
            self.assertEqual(pane.wait_exit(), 7)
            pane.shell("echo shell-$((6*7))")
            pane.wait_for("shell-42")
        finally:
            pane.close()


if __name__ == "__main__":
    main()
