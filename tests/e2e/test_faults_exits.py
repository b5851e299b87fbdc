"""Every way out of chat3 gives the terminal back exactly as it was found and leaves the files
as the way out promises: the quit and the two orders to end save, every other ending signal
and a fatal error save nothing, and kill -9 loses no line that was shown."""
import os
import re
import signal
import unittest

from harness import (REPO, Chat3Session, Pane, Room, day_logs, directory_with, main, quiet_env,
                     quiet_program, quit_by_menu)
from test_signals import Flood, newest_flood_line

TITLE = "おしゃべりしましょ"
PROMPT = "入力＞"
O_NONBLOCK = os.O_NONBLOCK


# Around chat3: its terminal's modes just before it starts and just after it has ended, and
# the status flags of the descriptors it shared with its parent, before any shell reads the
# terminal again (a shell clears a non-blocking flag as soon as a read says so).
AROUND = """d=$1; shift; ulimit -c 0; stty -g > "$d/stty.before"
"$@"; rc=$?
stty -g > "$d/stty.after"
grep -h "^flags" /proc/$$/fdinfo/0 /proc/$$/fdinfo/1 /proc/$$/fdinfo/2 > "$d/flags.after"
exit $rc"""


class Watched(Chat3Session):
    """chat3 with its terminal looked at before and after it, and no core files."""

    def pid_wrapper(self, directory, argv):
        return ["/bin/sh", "-c", AROUND, "sh", directory] + Pane.pid_wrapper(directory, argv)

    def recorded(self, name) -> str:
        with open(os.path.join(self.dir, name)) as f:
            return f.read().strip()


def read_file(path) -> bytes:
    with open(path, "rb") as f:
        return f.read()


# Every signal whose default action ends the process, but the two orders to end.
ENDING_SIGNALS = [getattr(signal, n) for n in (
    "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE", "SIGUSR1", "SIGSEGV",
    "SIGUSR2", "SIGALRM", "SIGSTKFLT", "SIGXCPU", "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR",
    "SIGSYS") if hasattr(signal, n)] + [signal.SIGRTMIN, signal.SIGRTMAX]


class WaysOut(unittest.TestCase):
    def check_terminal_as_found(self, s):
        s.wait_for(lambda s: not s.alternate_screen())
        self.assertEqual(s.recorded("stty.after"), s.recorded("stty.before"))
        flags = [int(line.split()[1], 8) for line in s.recorded("flags.after").splitlines()]
        self.assertEqual(len(flags), 3, flags)
        self.assertEqual([fd for fd, f in enumerate(flags) if f & O_NONBLOCK], [], "left non-blocking")
        self.assertEqual(s.flag("mouse_any_flag"), "0")
        self.assertEqual(s.flag("cursor_flag"), "1")

    def run_way_out(self, take_it, code, saved):
        """chat3 offline, ended by take_it(session): the exit code, the terminal as it was
        found, and CHAT.ENV saved or left byte for byte."""
        given = quiet_env()
        with Watched(args=["/F"], program_dir=directory_with(self, {"CHAT.ENV": given})) as s:
            env_path = os.path.join(s.program_dir, "CHAT.ENV")
            s.wait_for(PROMPT, row=22, timeout=10)
            take_it(s)
            self.assertEqual(s.wait_exit(), code)
            self.check_terminal_as_found(s)
            after = read_file(env_path)
            if saved:
                # The pattern chosen at start-up is written into the block: saved, not left.
                self.assertNotEqual(after, given)
                self.assertEqual(after[274:282], b"\x04\x00\x00\x00[::]")
                self.assertNotIn(TITLE, s.screen_text())  # the screen is cleared
            else:
                self.assertEqual(after, given)

    def test_quit_and_the_orders_to_end_save_and_give_the_terminal_back(self):
        ways = [("quit", quit_by_menu),
                ("SIGTERM", lambda s: s.kill(signal.SIGTERM)),
                ("SIGHUP", lambda s: s.kill(signal.SIGHUP))]
        for name, take_it in ways:
            with self.subTest(way=name):
                self.run_way_out(take_it, 0, saved=True)

    def test_every_other_ending_signal_saves_nothing_and_gives_the_terminal_back(self):
        for sig in ENDING_SIGNALS:
            with self.subTest(signal=signal.Signals(sig).name):
                self.run_way_out(lambda s: s.kill(sig), 128 + sig, saved=False)

    def test_signals_that_do_not_end_it_leave_it_running(self):
        # Ctrl-C is the break key; a broken pipe and the file size limit come back as errors.
        with Watched(args=["/F"], program_dir=directory_with(self, {"CHAT.ENV": quiet_env()})) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            for sig in (signal.SIGINT, signal.SIGPIPE, signal.SIGXFSZ):
                s.kill(sig)
            s.type("still here")
            s.send_keys("Enter")
            s.wait_for(re.compile(r"still here\n(.*\n)*" + PROMPT))
            self.assertIsNone(s.exit_code())
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)
            self.check_terminal_as_found(s)

    def test_a_fatal_error_saves_nothing_and_gives_the_terminal_back(self):
        # Port number 7 can only come from a damaged CHAT.ENV: the serial service refuses it.
        with Room() as room:
            given = quiet_env(((0, 7),))
            with Watched(line=room, program_dir=directory_with(self, {"CHAT.ENV": given})) as s:
                env_path = os.path.join(s.program_dir, "CHAT.ENV")
                self.assertEqual(s.wait_exit(), 1)
                s.wait_for("ポート番号が異常です。")
                self.check_terminal_as_found(s)
                self.assertEqual(read_file(env_path), given)


class OutsideTextInMessages(unittest.TestCase):
    """Text from outside reaches the terminal in messages with its controls spelt out: an escape
    sequence in it neither retitles, clears nor hides anything."""

    def test_a_port_name_holding_an_escape_sequence(self):
        port = "\x1b]0;x\x07"
        shown = "^[]0;x^G という装置がありません"
        with Chat3Session(program_dir=quiet_program(self), env={"CHAT_PORT1": port}) as s:
            s.wait_for(shown, timeout=10)  # the message box
            s.wait_for(PROMPT, row=22)
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)
            s.wait_for("chat3: " + shown)  # standard error after the screen is given back
            self.assertNotEqual(s.flag("pane_title"), "x")

    def test_a_key_file_line_that_cannot_be_understood(self):
        with open(os.path.join(REPO, "data", "CHAT3.KEY"), "rb") as f:
            shipped = f.read()
        bad = b"QQ \x1b[2J\x1b]0;x\x07 1\r\n"
        program = directory_with(self, {"CHAT.ENV": quiet_env(), "CHAT3.KEY": bad + shipped})
        with Chat3Session(program_dir=program) as s:
            self.assertEqual(s.wait_exit(), 1)
            s.wait_for("QQ ^[[2J^[]0;x^G 1：キー定義に誤りがあります。")
            self.assertNotEqual(s.flag("pane_title"), "x")


def log_lines(directory):
    names = day_logs(directory)
    if not names:
        return []
    return read_file(os.path.join(directory, names[0])).split(b"\r\n")


class KillNine(unittest.TestCase):
    def test_kill_9_keeps_the_saved_files_and_the_log_keeps_every_shown_line(self):
        given_env = quiet_env(((12, 1),), texts=((22, b""),))  # log messages, in the program dir
        given_mes = "前からある伝言\r\n".encode("cp932")
        program = directory_with(self, {"CHAT.ENV": given_env, "CHAT.MES": given_mes})
        with Room() as room, Watched(line=room, program_dir=program) as s:
            env_path = os.path.join(s.program_dir, "CHAT.ENV")
            mes_path = os.path.join(s.program_dir, "CHAT.MES")
            s.wait_for(PROMPT, row=22, timeout=10)
            # A change the exit would save: a message registered from the input line.
            s.type("新しい伝言")
            s.send_keys("F6", "C-y")
            s.wait_for(lambda s: "新しい伝言" not in s.row(22))
            s.send_keys("F5")  # the message chooser lists it
            s.wait_for("新しい伝言")
            s.send_keys("Escape")
            s.wait_for(lambda s: "新しい伝言" not in s.screen_text())
            shown = ["[USR00002:01:Taro]line %d before the end" % i for i in range(40)]
            for text in shown:
                room.send_line(text)
            s.wait_for(shown[-1])
            s.wait_for(lambda s: log_lines(s.program_dir)[-2:-1] == [shown[-1].encode("cp932")])
            s.kill(signal.SIGKILL)
            self.assertEqual(s.wait_exit(), 128 + signal.SIGKILL)
            self.assertEqual(read_file(env_path), given_env)
            self.assertEqual(read_file(mes_path), given_mes)
            # Without time records the log holds the lines alone, each whole.
            self.assertEqual(log_lines(s.program_dir), [t.encode("cp932") for t in shown] + [b""])


    def test_kill_9_in_a_flood_leaves_a_log_of_whole_lines_in_their_order(self):
        program = directory_with(self, {"CHAT.ENV": quiet_env(((12, 1),), texts=((22, b""),))})
        with Room() as room, Watched(line=room, program_dir=program) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            flood = Flood(room)
            flood.start()
            try:
                s.wait_for(re.compile(r"flood \d{4}"), timeout=20)
                shown = newest_flood_line(s)
                s.kill(signal.SIGKILL)
                self.assertEqual(s.wait_exit(), 128 + signal.SIGKILL)
            finally:
                flood.stop.set()
        logged = log_lines(program)
        # The log is written through a buffer of 1 KB, flushed whenever the program idles or
        # the buffer is full: what was shown reached the disk as it went, but for one buffer.
        line = b"[USR00002:01:Taro]flood %d"
        self.assertGreaterEqual(len(logged) - 1, shown + 1 - 1024 // len(line % 1000 + b"\r\n"))
        self.assertEqual(logged[-1], b"")  # no line cut in two
        self.assertEqual(logged[:-1], [line % i for i in range(len(logged) - 1)])


if __name__ == "__main__":
    main()
