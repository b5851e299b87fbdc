"""The terminal under chat3 changing behind its back: stopped, resized and continued, resized
in a storm and below the smallest size, and a started command that must find none of
chat3's descriptors."""
import re
import signal
import unittest

from harness import Chat3Session, Pane, Room, default_size, main, quiet_program, quit_by_menu
from test_signals import stopped

PROMPT = "入力＞"
ENLARGE = "80x24 以上に広げてください"


def said(n, what="said"):
    return "[USR00002:01:Taro]%s %d" % (what, n)


def screen_is_whole(s) -> bool:
    """The prompt on the input line and the labels two rows below it (rows 22 and 24 at 24 and
    25 rows; a taller terminal's rows go to the display area above), nothing asking for a
    larger terminal."""
    input_row = max(21, s.ROWS - 4) + 1
    return (s.row(input_row).startswith(PROMPT) and "SHIFT" in s.row(input_row + 2)
            and ENLARGE not in s.screen_text())


class StopResizeContinue(unittest.TestCase):
    def test_resized_while_stopped_it_draws_for_the_new_size_and_loses_nothing(self):
        home = default_size()
        for size in ((100, 30), (80, 23)):
            with self.subTest(size=size), Room() as room, \
                    Chat3Session(line=room, program_dir=quiet_program(self)) as s:
                s.wait_for(PROMPT, row=22, timeout=10)
                room.send_line(said(1))
                s.wait_for(said(1))
                s.kill(signal.SIGTSTP)
                s.wait_for(stopped)
                s.wait_for(lambda s: not s.alternate_screen())  # the terminal is the shell's
                s.resize(*size)
                room.send_line(said(2, "while stopped"))
                s.kill(signal.SIGCONT)
                s.wait_for(lambda s: s.alternate_screen())
                if size[1] < 24:
                    s.wait_for(ENLARGE)
                    s.resize(*home)
                s.wait_for(said(2, "while stopped"))
                s.wait_for(screen_is_whole)
                text = s.screen_text()
                self.assertLess(text.index(said(1)), text.index(said(2, "while stopped")))
                s.type("back again")
                s.send_keys("Enter")
                room.wait_recorded(b"back again\r")
                quit_by_menu(s)
                self.assertEqual(s.wait_exit(), 0)


class ResizeStorm(unittest.TestCase):
    def test_a_storm_of_sizes_some_too_small_ends_in_a_whole_screen_with_every_line(self):
        home = default_size()
        storm = [(120, 50), (79, 24), (80, 23), (40, 10), (200, 60), (81, 24), (20, 5), home] * 5
        with Room() as room, Chat3Session(line=room, program_dir=quiet_program(self)) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            for n, size in enumerate(storm):
                s.resize(*size)
                if n % 4 == 0:
                    room.send_line(said(n // 4, "in the storm"))
            s.resize(*home)
            s.wait_for(screen_is_whole)
            lines = [said(n, "in the storm") for n in range(len(storm) // 4)]
            s.wait_for(lines[-1])
            text = s.screen_text()
            positions = [text.find(l) for l in lines]
            self.assertNotIn(-1, positions, text)
            self.assertEqual(positions, sorted(positions), text)
            self.assertIsNone(s.exit_code())
            s.type("calm")
            s.send_keys("Enter")
            room.wait_recorded(b"calm\r")

    def test_below_the_smallest_size_it_asks_for_more_and_names_the_size_it_has(self):
        with Room() as room, Chat3Session(line=room, program_dir=quiet_program(self)) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            for size in ((79, 30), (80, 23), (20, 5)):
                with self.subTest(size=size):
                    s.resize(*size)
                    # A narrow terminal wraps the request: look at it as one text.
                    s.wait_for(lambda s: "(%dx%d)" % size in "".join(s.screen()))
                    self.assertIn("広げてください", "".join(s.screen()))
                    self.assertNotIn(PROMPT, s.screen_text())
            room.send_line(said(1, "while too small"))
            s.resize(*default_size())
            s.wait_for(screen_is_whole)
            s.wait_for(said(1, "while too small"))


class GivenADescriptor(Chat3Session):
    """chat3 started with descriptor 7 open and inheritable, as a careless parent leaves one."""

    def pid_wrapper(self, directory, argv):
        leave_one_open = 'exec 7</dev/null; exec "$@"'
        return Pane.pid_wrapper(directory, ["/bin/sh", "-c", leave_one_open, "sh"] + list(argv))


class StartedCommands(unittest.TestCase):
    def test_a_command_run_from_the_input_line_inherits_no_descriptor(self):
        with Room() as room, GivenADescriptor(line=room, program_dir=quiet_program(self)) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            s.type("ls -l /proc/self/fd")
            s.send_keys("S-F4")  # function 30: run the input line as a command
            s.wait_for("なにかキーを押してください:")
            entries = re.findall(r" (\d+) -> (\S*)", s.screen_text())
            # What ls opened to read the listing is its own.
            inherited = sorted(e for e in entries if not re.fullmatch(r"/proc/\d+/fd", e[1]))
            self.assertEqual([n for n, _ in inherited], ["0", "1", "2"], s.screen_text())
            for _, target in inherited:
                self.assertIn(target, ("/dev/tty", s.flag("pane_tty")))
            s.send_keys("x")
            s.wait_for(lambda s: s.alternate_screen() and s.row(22).startswith(PROMPT))
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)

if __name__ == "__main__":
    main()
