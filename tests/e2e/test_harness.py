"""The harness reads tmux's screen as the tests expect: colours, wide characters, rows."""
import os
import time
import unittest

from harness import Chat3Session, Pane, Room, main


class ScreenReading(unittest.TestCase):
    def test_cells_carry_colours_and_wide_characters(self):
        script = (r"printf '\033[1;97;42mAB\033[0m\033[30;46m漢\033[m x\033[7mR\033[27m"
                  r"\033[93;103mY\033[m\n\033[43m%80s\033[m\n\033[25;70Hend'; sleep 30" % "")
        pane = Pane(["sh", "-c", script], size=(80, 25))  # it reads row 25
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


def lock_file(device):
    return "/var/lock/LCK.." + os.path.realpath(device)[len("/dev/"):].replace("/", "_")


def gone(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class Cleanup(unittest.TestCase):
    def test_a_failing_test_leaves_nothing_behind(self):
        with self.assertRaisesRegex(AssertionError, "the test failed"):
            with Room() as room, Chat3Session(line=room) as s:
                room.send_line("[ABC12345:01:Taro]ping")
                s.wait_for("Taro")  # chat3 holds the line now
                lock = lock_file(room.link)
                locking = os.access("/var/lock", os.W_OK)
                if locking:
                    self.assertTrue(os.path.exists(lock), lock)
                paths = [s.dir, s.socket, room.dir] + ([lock] if locking else [])
                pids = [s.pid(), room.process.pid]
                raise AssertionError("the test failed")
        self.assertEqual([p for p in paths if os.path.lexists(p)], [])
        deadline = time.monotonic() + 2
        while not all(gone(p) for p in pids) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual([p for p in pids if not gone(p)], [])


if __name__ == "__main__":
    main()
