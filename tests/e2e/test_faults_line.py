"""The line misbehaving under chat3: floods it cannot show, a burst while a chooser holds the
receiving back, and the device held by another chat3 or by a lock of a process long gone."""
import os
import shutil
import signal
import subprocess
import tempfile
import termios
import threading
import unittest

from harness import (Chat3Session, Room, day_logs, default_size, directory_with, main, quiet_env,
                     quiet_program, quit_by_menu)

PROMPT = "入力＞"
# A flood of one line has nothing to do with the size of the terminal: the second size the
# suite runs at takes a tenth of it.
LONG_FLOOD = (10 if default_size() == (80, 25) else 1) << 20


def logging_env() -> bytes:
    """The usual settings, the log on in the program directory without time records, and the
    shipped selection file."""
    return quiet_env(((12, 1),), texts=((22, b""),))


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
        program = directory_with(self, {"CHAT.ENV": logging_env()})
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
        afters = [after.encode()] + [b"[USR00002:01:Taro]after escape flood %d" % n for n in (0, 1)]
        positions = [lines.index(a) for a in afters]
        self.assertEqual(positions, sorted(positions))

    def test_a_burst_while_a_chooser_is_open_waits_and_none_of_it_is_lost(self):
        for size in (4096, 48 * 1024):  # within the receive ring; many times over it
            with self.subTest(bytes=size):
                program = directory_with(self, {"CHAT.ENV": logging_env()})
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


class HeldOutput(unittest.TestCase):
    """A pty has no CTS to hold low; its output is held by stopping the line's tty instead
    (tcflow TCOOFF), which a pty takes as flow control: nothing written goes until it is
    restarted. A pty also reports nothing queued in the kernel, so the close's wait for the
    device to drain is not what this holds; what it holds is that nothing waits on output
    that cannot go."""

    def test_leaving_while_the_line_holds_the_output_back_does_not_wait_for_it(self):
        for name, lines, leave in (("some held, the quit", 10, quit_by_menu),
                                   ("more than the ring, a signal", 40,
                                    lambda s: s.kill(signal.SIGTERM))):
            with self.subTest(case=name), Room() as room:
                held_end = room.open_line()  # before chat3 takes the device for itself alone
                self.addCleanup(held_end.close)
                with Chat3Session(line=room, program_dir=quiet_program(self)) as s:
                    s.wait_for(PROMPT, row=22, timeout=10)
                    s.type("before the stop")
                    s.send_keys("Enter")
                    room.wait_recorded(b"before the stop\r")
                    termios.tcflow(held_end.fd, termios.TCOOFF)
                    for i in range(lines):
                        s.type("held %03d " % i + "a" * 90)
                        s.send_keys("Enter")
                    if lines == 10:  # these fit the transmit ring: the input line is free again
                        s.wait_for(lambda s: s.row(22).rstrip() == PROMPT
                                   and "held" not in s.screen_text())
                    leave(s)
                    # The send time-out is half a minute: a deadline far below it.
                    self.assertEqual(s.wait_exit(timeout=5), 0)
                    s.wait_for(lambda s: not s.alternate_screen())
                termios.tcflow(held_end.fd, termios.TCOON)
                self.assertNotIn(b"held", room.recorded())
                self.assertEqual(room.sent_lines(), [b"before the stop"])


def lock_file(link) -> str:
    return "/var/lock/LCK.." + os.path.realpath(link)[len("/dev/"):].replace("/", "_")


def line_modes(link) -> str:
    return subprocess.run(["stty", "-F", link, "-g"], capture_output=True, text=True, check=True).stdout


def lock_owner(link) -> int:
    with open(lock_file(link)) as f:
        return int(f.read().strip())


class TheDeviceTaken(unittest.TestCase):
    def test_a_second_chat3_on_the_same_device_is_refused_and_disturbs_nothing(self):
        with Room() as room, Chat3Session(line=room, program_dir=quiet_program(self)) as first:
            first.wait_for(PROMPT, row=22, timeout=10)
            modes = line_modes(room.link)
            with Chat3Session(line=room, program_dir=quiet_program(self)) as second:
                busy = "%s は他のプログラムが使用中です" % os.path.basename(room.link)
                if os.access("/var/lock", os.W_OK):  # the lock file names the holder
                    busy += "（PID %d）" % first.pid()
                second.wait_for(busy, timeout=10)
                second.wait_for(lambda s: s.row(24).rstrip().endswith("断"))  # offline
                second.wait_for(PROMPT, row=22)
                quit_by_menu(second)
                self.assertEqual(second.wait_exit(), 0)
            self.assertEqual(line_modes(room.link), modes)
            if os.access("/var/lock", os.W_OK):
                self.assertEqual(lock_owner(room.link), first.pid())
            room.send_line("[USR00002:01:Taro]the first still has it")
            first.wait_for("the first still has it")
            first.type("and talks")
            first.send_keys("Enter")
            room.wait_recorded(b"and talks\r")
            self.assertEqual(room.sent_lines(), [b"and talks"])
            quit_by_menu(first)
            self.assertEqual(first.wait_exit(), 0)

    @unittest.skipUnless(os.access("/var/lock", os.W_OK), "no writable /var/lock")
    def test_a_lock_left_by_a_process_gone_is_cleared(self):
        def written_by_another_program(room):
            gone = subprocess.Popen(["true"])
            gone.wait()
            with open(lock_file(room.link), "w") as f:
                f.write("%10d\n" % gone.pid)

        def left_by_a_chat3_killed(room):
            with Chat3Session(line=room, program_dir=quiet_program(self)) as s:
                s.wait_for(PROMPT, row=22, timeout=10)
                self.assertEqual(lock_owner(room.link), s.pid())
                s.kill(signal.SIGKILL)
                s.wait_exit()

        for leave_a_lock in (written_by_another_program, left_by_a_chat3_killed):
            with self.subTest(lock=leave_a_lock.__name__), Room() as room:
                lock = lock_file(room.link)
                self.addCleanup(lambda path=lock: os.path.exists(path) and os.unlink(path))
                leave_a_lock(room)
                self.assertTrue(os.path.exists(lock_file(room.link)))
                with Chat3Session(line=room, program_dir=quiet_program(self)) as s:
                    s.wait_for(PROMPT, row=22, timeout=10)
                    self.assertEqual(lock_owner(room.link), s.pid())
                    room.send_line("[USR00002:01:Taro]welcome")
                    s.wait_for("welcome")
                    self.assertNotIn("使用中", s.screen_text())
                    quit_by_menu(s)
                    self.assertEqual(s.wait_exit(), 0)
                self.assertFalse(os.path.exists(lock_file(room.link)))

    def test_every_way_out_gives_the_device_back_as_it_was_found(self):
        ways = [("quit", quit_by_menu), ("SIGTERM", lambda s: s.kill(signal.SIGTERM)),
                ("SIGHUP", lambda s: s.kill(signal.SIGHUP))]
        for name, leave in ways:
            with self.subTest(way=name), Room() as room:
                # As a terminal program leaves a line it hands over: cooked, not raw.
                subprocess.run(["stty", "-F", room.link, "sane"], check=True)
                found = line_modes(room.link)
                with Chat3Session(line=room, program_dir=quiet_program(self)) as s:
                    s.wait_for(PROMPT, row=22, timeout=10)
                    self.assertNotEqual(line_modes(room.link), found)  # raw while it is chat3's
                    leave(s)
                    self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(line_modes(room.link), found)
                self.assertFalse(os.path.exists(lock_file(room.link)))


def told_and_offline(test, s, reason):
    """The port's message, then the reason; the offline sign; a typed line comes back as if
    broadcast; F10 ends the run; the reason stays on standard error after it."""
    s.wait_for("通信ポート１がオープンできません", timeout=10)
    s.wait_for(reason, timeout=5)
    s.wait_for(lambda s: s.row(24).rstrip().endswith("断"))
    s.wait_for(PROMPT, row=22)
    s.type("anybody here")
    s.send_keys("Enter")
    s.wait_for(lambda s: "anybody here" in "".join(s.screen()[:21]))
    quit_by_menu(s)
    test.assertEqual(s.wait_exit(), 0)
    s.wait_for(lambda s: "chat3: " + reason in "".join(s.screen()))


class LinesRefused(unittest.TestCase):
    def test_a_handed_over_descriptor_that_cannot_be_the_line_is_told(self):
        for value, reason in (("211", "CHAT_LINE_FD=211 は開いている記述子ではありません"),
                              ("3x", "CHAT_LINE_FD=3x は記述子の番号ではありません"),
                              # The pane's own terminal, on chat3's standard input.
                              ("0", "CHAT_LINE_FD=0 は chat3 自身の端末です")):
            with self.subTest(CHAT_LINE_FD=value), Room() as room, \
                    Chat3Session(line=room, program_dir=quiet_program(self),
                                 env={"CHAT_LINE_FD": value}) as s:
                told_and_offline(self, s, reason)
                self.assertEqual(room.recorded(), b"")  # no port was taken instead

    def test_the_own_terminal_named_as_the_port_is_refused(self):
        # /proc/self/fd/0 is the pane's /dev/pts/N, opened by another name.
        for port in ("/dev/tty", "/proc/self/fd/0"):
            with self.subTest(port=port), Chat3Session(program_dir=quiet_program(self),
                                                       env={"CHAT_PORT1": port}) as s:
                told_and_offline(self, s, port + " は chat3 自身の端末です")


class ServiceAwayAndBack(unittest.TestCase):
    def test_choosing_a_speed_again_opens_the_device_that_came_back(self):
        where = tempfile.mkdtemp(prefix="chat3-link-")
        self.addCleanup(shutil.rmtree, where, True)
        link = os.path.join(where, "line")
        program = quiet_program(self)
        gone_room = Room(link=link)
        self.addCleanup(lambda: gone_room.process.poll() is None and gone_room.close())
        with Chat3Session(program_dir=program, line=gone_room) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            gone_room.send_line("[USR00002:01:Taro]see you")
            s.wait_for("see you")
            gone_room.close()
            s.wait_for("回線が切断されました")
            s.wait_for(lambda s: s.row(24).rstrip().endswith("断"))
            with Room(link=link) as room:
                s.send_keys("S-F7")  # function 36: the settings menu
                s.wait_for("環境変更")
                s.send_keys(*["Down"] * 5, "Enter")  # 通信速度
                s.wait_for("通信速度(PORT1)")
                s.send_keys("Enter")  # 親ソフトで設定: the line is opened again
                s.wait_for(lambda s: "通信速度(PORT1)" not in s.screen_text()
                           and "設定中" not in s.screen_text())
                s.send_keys("Escape")
                s.wait_for(lambda s: "環境変更" not in s.screen_text())
                s.wait_for(lambda s: not s.row(24).rstrip().endswith("断"))
                room.send_line("[USR00002:01:Taro]welcome back")
                s.wait_for("welcome back")
                s.type("glad to be back")
                s.send_keys("Enter")
                room.wait_recorded(b"glad to be back\r")
                quit_by_menu(s)
                self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    main()
