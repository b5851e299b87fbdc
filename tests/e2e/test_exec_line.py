"""A port named exec:COMMAND: chat3 runs the simulated room as the command on a pty of its own
and chats with it; the room ending is a line that went away, with the command's exit status;
Ctrl+K R starts the command again, a new process."""

import os
import shlex
import unittest

from harness import Chat3Session, _RoomBase, main, quiet_program, quit_by_menu, _wait

LOST = "回線が切断されました"
PROMPT = "入力＞"


class StdioRoom(_RoomBase):
    """The room as chat3's exec: command (chatroom --stdio); each start adds its shell's pid
    to DIR/pids, and the shell ends with status 3 after the room."""

    def __init__(self, *args, **kw):
        super().__init__(args, kw.get("quiet", True), 1, True, True, None)
        self.pids_path = os.path.join(self.dir, "pids")
        room = " ".join(shlex.quote(a) for a in [self.binary, "--stdio"] + self.options)
        self.link = "exec:echo $$ >> %s; %s; exit 3" % (shlex.quote(self.pids_path), room)

    def pids(self):
        try:
            with open(self.pids_path) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def drop(self):
        self.send(b"@@drop\n")
        # The room that took it is gone: the next one opens the FIFO anew.
        self._close_io()

    def close(self):
        self._close_io()
        import shutil
        shutil.rmtree(self.dir, ignore_errors=True)


def offline(s):
    return s.row(24).rstrip().endswith("断")


class ExecLine(unittest.TestCase):
    def test_the_command_is_the_line_its_end_is_told_and_a_reconnect_starts_it_again(self):
        program = quiet_program(self)
        with StdioRoom() as room, Chat3Session(program_dir=program,
                                               env={"CHAT_PORT1": room.link}) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            _wait(lambda: len(room.pids()) == 1 or None, 5, lambda: "the command's start")
            room.send_line("[ABC12345:01:Taro]hello over exec")
            s.wait_for("hello over exec")
            s.type("hi there")
            s.send_keys("Enter")
            room.wait_recorded(b"hi there\r")

            room.drop()
            s.wait_for(LOST)
            s.wait_for("（終了コード 3）")
            s.wait_for(offline)
            self.assertIsNone(s.exit_code())

            s.send_keys("C-k")
            s.type("r")
            s.wait_for("回線を再接続しました")
            s.wait_for(lambda s: not offline(s))
            _wait(lambda: len(room.pids()) == 2 or None, 5, lambda: "a second start: %r" % room.pids())
            first, second = room.pids()
            self.assertNotEqual(first, second)
            room.send_line("[ABC12345:01:Taro]welcome back")
            s.wait_for("welcome back")
            s.type("again")
            s.send_keys("Enter")
            room.wait_recorded(b"again\r")
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)
        # chat3 ended the command with itself: no room is left running on the pty.
        for pid in room.pids():
            self.assertFalse(os.path.exists("/proc/%s" % pid) and
                             open("/proc/%s/stat" % pid).read().split()[2] != "Z", pid)


if __name__ == "__main__":
    main()
