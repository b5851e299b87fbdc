"""chat3 under a line that never pauses and under signals from outside: it keeps drawing,
takes stop and continue in their order, and whatever ends it gives the terminal back."""
import os
import re
import signal
import subprocess
import threading
import unittest

from harness import Chat3Session, Pane, Room, day_logs, main
from test_terminal import stty_setting as setting

TITLE = "おしゃべりしましょ"
FLOODED = re.compile(r"flood (\d+)")


class Flood(threading.Thread):
    """Lines from the room as fast as the line takes them, until stopped or the room goes."""

    def __init__(self, room):
        super().__init__(daemon=True)
        self.room = room
        self.stop = threading.Event()

    def run(self):
        n = 0
        try:
            while not self.stop.is_set():
                self.room.send(b"".join(b"[USR00002:01:Taro]flood %d\r\n" % (n + i) for i in range(200)))
                n += 200
        except OSError:
            pass  # the room is gone


def newest_flood_line(s) -> int:
    return max((int(m) for m in FLOODED.findall(s.screen_text())), default=-1)


def stopped(s) -> bool:
    """The program is stopped by job control (state T in /proc)."""
    with open("/proc/%d/stat" % s.pid()) as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


def terminal_modes(s) -> str:
    """`stty -a` of chat3's terminal, read from outside while it runs."""
    return subprocess.run(["stty", "-F", s.flag("pane_tty"), "-a"], capture_output=True,
                          text=True, check=True).stdout


class FileSizeLimited(Chat3Session):
    """chat3 under `ulimit -f blocks` (512-byte blocks): writes beyond that fail."""

    def __init__(self, blocks, **kwargs):
        self.blocks = blocks
        super().__init__(**kwargs)

    def pid_wrapper(self, directory, argv):
        limit = 'ulimit -f %d && exec "$@"' % self.blocks
        return Pane.pid_wrapper(directory, ["/bin/sh", "-c", limit, "sh"] + list(argv))


class FastLine(unittest.TestCase):
    def test_a_line_that_never_pauses_leaves_drawing_stop_continue_and_terminate_working(self):
        with Room() as room, Chat3Session(line=room) as s:
            s.wait_for(TITLE)
            flood = Flood(room)
            flood.start()
            try:
                s.wait_for(lambda s: newest_flood_line(s) >= 0)
                shown = newest_flood_line(s)
                s.wait_for(lambda s: newest_flood_line(s) > shown)  # drawn while it goes on

                # Stop and continue at once, while the program is busy: it runs on, raw.
                # Whether both come before it looks is luck, so a few times over. A continue
                # that lands between the program's last look and its stopping itself is lost
                # to any program; a shell never sends one so early. A few such are tolerated,
                # and each must still end with the program raw and drawing again.
                lost = 0
                for _ in range(20):
                    shown = newest_flood_line(s)
                    s.kill(signal.SIGTSTP)
                    s.kill(signal.SIGCONT)
                    s.wait_for(lambda s: newest_flood_line(s) > shown or stopped(s))
                    if stopped(s):
                        lost += 1
                        s.kill(signal.SIGCONT)
                        s.wait_for(lambda s: newest_flood_line(s) > shown)
                self.assertLessEqual(lost, 3, "continues lost in 20 stop-continue pairs")
                modes = terminal_modes(s)
                self.assertEqual(setting(modes, "icanon"), "off", modes)
                self.assertEqual(setting(modes, "echo"), "off", modes)

                s.kill(signal.SIGTERM)
                self.assertEqual(s.wait_exit(timeout=3), 0)
                self.assertTrue(flood.is_alive(), "the flood ended before the program")
            finally:
                flood.stop.set()
            s.wait_for(lambda s: not s.alternate_screen())


class Signals(unittest.TestCase):
    def test_a_signal_not_caught_gives_the_terminal_back_and_ends_as_the_signal_would(self):
        for sig in (signal.SIGQUIT, signal.SIGUSR1):
            with self.subTest(signal=sig.name), Chat3Session(args=["/F"]) as s:
                s.wait_for(TITLE)
                self.assertTrue(s.alternate_screen())
                self.assertEqual(s.flag("wrap_flag"), "0")
                s.kill(sig)
                self.assertEqual(s.wait_exit(), 128 + sig)
                s.wait_for(lambda s: not s.alternate_screen())
                self.assertEqual(s.flag("mouse_any_flag"), "0")
                self.assertEqual(s.flag("wrap_flag"), "1")
                self.assertEqual(s.flag("cursor_flag"), "1")
                modes = terminal_modes(s)
                self.assertEqual(setting(modes, "icanon"), "on", modes)
                self.assertEqual(setting(modes, "echo"), "on", modes)

    def test_a_log_beyond_the_file_size_limit_is_stopped_and_the_program_goes_on(self):
        with Room() as room, FileSizeLimited(4, line=room) as s:
            s.wait_for(TITLE)
            for i in range(80):
                room.send_line("[USR00002:01:Taro]line %d of a long evening" % i)
            s.wait_for("記録を中止します")
            room.send_line("[USR00002:01:Taro]still here")
            s.wait_for("still here")
            self.assertIsNone(s.exit_code())
            logs = day_logs(s.program_dir)
            self.assertEqual(len(logs), 1, logs)
            self.assertLessEqual(os.path.getsize(os.path.join(s.program_dir, logs[0])), 4 * 512)


if __name__ == "__main__":
    main()
