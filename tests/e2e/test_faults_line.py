"""The line misbehaving under chat3: floods it cannot show, a burst while a chooser holds the
receiving back, and the device held by another chat3 or by a lock of a process long gone."""
import os
import re
import shutil
import tempfile
import threading
import unittest

from harness import Chat3Session, Room, day_logs, default_size, main, quit_by_menu, usual_env

PROMPT = "入力＞"
# A flood of one line has nothing to do with the size of the terminal: the second size the
# suite runs at takes a tenth of it.
LONG_FLOOD = (10 if default_size() == (80, 25) else 1) << 20


def program_dir_with(test, files):
    directory = tempfile.mkdtemp(prefix="chat3-faults-")
    test.addCleanup(shutil.rmtree, directory, True)
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
    return directory


def logging_env() -> bytes:
    """The usual settings, the log on in the program directory without time records, and the
    shipped selection file."""
    return usual_env(((12, 1),), texts=((22, b""), (106, b"CHAT.SEL")))


def the_log(program) -> bytes:
    names = day_logs(program)
    if len(names) != 1:
        raise AssertionError("day logs: %r" % names)
    with open(os.path.join(program, names[0]), "rb") as f:
        return f.read()


class Sender(threading.Thread):
    """Sends the parts one after the other from beside the test; `done[i]` is set once part i
    is written (the room has taken it, so chat3 has read all but what the pipes hold)."""

    def __init__(self, room, parts):
        super().__init__(daemon=True)
        self.room, self.parts = room, parts
        self.done = [threading.Event() for _ in parts]

    def run(self):
        for part, done in zip(self.parts, self.done):
            self.room.send(part)
            done.set()


class Floods(unittest.TestCase):
    def test_floods_that_never_end_a_line_or_never_end_a_sequence_hold_nothing_up(self):
        half = b"x" * (LONG_FLOOD // 2)
        after = "[USR00002:01:Taro]after the long one"
        program = program_dir_with(self, {"CHAT.ENV": logging_env()})
        with Room() as room, Chat3Session(program_dir=program, line=room) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            sender = Sender(room, [half, half + b"\r\n" + after.encode() + b"\r\n"])
            sender.start()
            self.assertTrue(sender.done[0].wait(60), "the first half never went")
            # Half way through one endless line the keys are still taken and drawn.
            s.type("typed meanwhile")
            s.wait_for(PROMPT + "typed meanwhile", row=22)
            self.assertNotIn(after, s.screen_text())
            self.assertTrue(sender.done[1].wait(120), "the second half never went")
            sender.join()
            s.wait_for(after, timeout=30)
            # What was kept of the endless line is one line of the most a line holds.
            self.assertIn("x" * 79, s.screen_text())

            escapes = [(b"\x1b" + b"0123456789" * 10) * 10000, b"\x1b[" + b"0123456789" * 100000]
            for n, flood in enumerate(escapes):
                line = "[USR00002:01:Taro]after escape flood %d" % n
                room.send(flood + b"\r\n" + line.encode() + b"\r\n")
                s.wait_for(line, timeout=30)
            s.send_keys("C-y")
            s.type("still mine")
            s.send_keys("Enter")
            room.wait_recorded(b"still mine\r")
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)
        log = the_log(program)
        self.assertEqual([b for b in log.replace(b"\r\n", b"") if b < 0x20], [])
        lines = log.split(b"\r\n")
        self.assertIn(after.encode(), lines)
        self.assertLess(lines.index(after.encode()), lines.index(b"[USR00002:01:Taro]after escape flood 0"))
        self.assertLess(lines.index(b"[USR00002:01:Taro]after escape flood 0"),
                        lines.index(b"[USR00002:01:Taro]after escape flood 1"))

    def test_a_burst_while_a_chooser_is_open_waits_and_none_of_it_is_lost(self):
        for size in (4096, 48 * 1024):  # within the receive ring; many times over it
            with self.subTest(bytes=size):
                program = program_dir_with(self, {"CHAT.ENV": logging_env()})
                with Room() as room, Chat3Session(program_dir=program, line=room) as s:
                    s.wait_for(PROMPT, row=22, timeout=10)
                    s.send_keys("F4")  # function 26: the selection file's chooser
                    s.wait_for("ただいま戻りました。")
                    chooser = s.screen()
                    burst = []
                    while sum(len(l) + 2 for l in burst) < size:
                        burst.append(b"[USR00002:01:Taro]burst line %05d" % len(burst))
                    sender = Sender(room, [b"".join(l + b"\r\n" for l in burst)])
                    sender.start()
                    # While the chooser waits for a key nothing is received: the screen stays.
                    if size <= 4096:
                        self.assertTrue(sender.done[0].wait(10))
                    self.assertEqual(s.screen(), chooser)
                    s.send_keys("Escape")
                    s.wait_for(burst[-1].decode(), timeout=30)
                    sender.join()
                    quit_by_menu(s)
                    self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(the_log(program), b"".join(l + b"\r\n" for l in burst))


if __name__ == "__main__":
    main()
