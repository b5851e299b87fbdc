"""Notices end to end: a line that names the user gives one notice, wrapped for tmux's
passthrough, with the member's text cleaned of whatever would end or inject a sequence; a
flood is one notice; none while the terminal reports focus in; CHAT_NOTIFY gets the title and
the body as two arguments."""

import json
import os
import re
import time
import unittest

from harness import Chat3Session, Pane, Room, main, quiet_env, quit_by_menu
from test_hostile_line import OWN_QUERY, allow_list_verdict

HANDLE = "まさる"  # the room's handle for the user
WRAP_START = b"\x1bPtmux;"
# A notice: the passthrough, OSC 9 inside with every ESC doubled, ST, the passthrough's ST.
NOTICE = re.compile(rb"\x1bPtmux;\x1b\x1b\]9;(.*?)\x1b\x1b\\\x1b\\", re.S)


class PtyLine:
    """A line of the test's own in UTF-8: chat3 opens the pty's slave as its port, the test
    writes the master's bytes exactly as given (the room would convert them from CP932)."""

    def __init__(self):
        import tty
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.link = os.ttyname(slave)
        self._slave = slave
        os.set_blocking(self.master, False)

    def send(self, data: bytes):
        os.write(self.master, data)

    def wait_recorded(self, what: bytes, timeout=5):
        got = b""
        deadline = time.monotonic() + timeout
        while what not in got and time.monotonic() < deadline:
            try:
                got += os.read(self.master, 4096)
            except BlockingIOError:
                time.sleep(0.05)
        assert what in got, got

    def close(self):
        os.close(self.master)
        os.close(self._slave)


def utf8_session(test, line, env):
    """chat3 on a PtyLine in UTF-8, its handle learned from the echo of a line it sent."""
    env = dict(env, CHAT_PORT1=line.link, CHAT_LINE_CHARSET="UTF-8")
    s = Chat3Session(program_dir=program(test), env=env, capture=True)
    s._tmux("set-option", "-g", "allow-passthrough", "on")
    s.wait_for("入力＞", timeout=10, row=22)
    s.type("hello all")
    s.send_keys("Enter")
    line.wait_recorded(b"hello all\r")
    line.send(("[USR00001:01:%s]hello all\r\n" % HANDLE).encode())
    s.wait_for("%s]hello all" % HANDLE)
    return s


def program(test):
    from harness import directory_with
    return directory_with(test, {"CHAT.ENV": quiet_env()}, prefix="chat3-program-")


class Notices(unittest.TestCase):
    def session(self, room, **env):
        # TMUX as tmux sets it in its panes: chat3 wraps its notices for the passthrough.
        base = {"TMUX": "/tmp/tmux-0/default,1,0"}
        base.update(env)
        s = Chat3Session(program_dir=program(self), line=room, env=base, capture=True)
        s._tmux("set-option", "-g", "allow-passthrough", "on")
        s.wait_for("入力＞", timeout=10, row=22)
        # The room broadcasts what the user sends under the user's handle: chat3 learns it.
        s.type("hello all")
        s.send_keys("Enter")
        s.wait_for("%s]hello all" % HANDLE)
        return s

    def notices(self, s):
        return [m.group(1) for m in NOTICE.finditer(s.captured())]

    def settle(self, s, marker):
        """The captured output once the line `marker` is on the screen and a little after."""
        s.wait_for(marker)
        time.sleep(0.3)  # the pane's output reaches the file a little after it is written

    def test_a_mention_gives_exactly_one_wrapped_notice(self):
        with Room(quiet=True) as room, self.session(room) as s:
            room.send_line("[USR00002:01:Taro]%sさん、こんにちは" % HANDLE)
            room.send_line("[USR00003:01:Hana]nothing for you")
            self.settle(s, "nothing for you")
            self.assertEqual(self.notices(s), ["chat3: Taro: まさるさん、こんにちは".encode()])
            self.assertEqual(s.captured().count(WRAP_START), 1)
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)
            time.sleep(0.3)
            self.assertEqual(allow_list_verdict(self, s.captured().replace(OWN_QUERY, b"", 1)), "")

    def test_a_hostile_line_cannot_end_or_inject_the_sequence(self):
        # The line in UTF-8: C1 ST and the bidi controls can come as characters.
        line = PtyLine()
        self.addCleanup(line.close)
        with utf8_session(self, line, {"TMUX": "/tmp/tmux-0/default,1,0"}) as s:
            hostile = ("[USR00002:01:Eve]" + HANDLE + " a\x1b\\b\x07c\u009c]0;owned\x07d"
                       "\u202egnp.exe\u202c\u2066e\u2069 end").encode()
            line.send(hostile + b"\r\n")
            line.send(b"[USR00003:01:Hana]after\r\n")
            self.settle(s, "after")
            notices = self.notices(s)
            self.assertEqual(len(notices), 1, s.captured())
            body = notices[0]
            for bad in (b"\x1b", b"\x07", b"\xc2\x9c", b"\x9c", b"\xe2\x80\xae", b"\xe2\x80\xac",
                        b"\xe2\x81\xa6", b"\xe2\x81\xa9"):
                self.assertNotIn(bad, body)
            self.assertTrue(body.startswith(("chat3: Eve: " + HANDLE + " a").encode()), body)
            self.assertTrue(body.endswith(b" end"), body)
            self.assertEqual(allow_list_verdict(self, s.captured().replace(OWN_QUERY, b"", 1)), "")

    def test_ten_mentions_in_a_second_give_one_notice(self):
        with Room(quiet=True) as room, self.session(room) as s:
            for n in range(10):
                room.send_line("[USR%05d:01:Taro%d]%s %d" % (n + 2, n, HANDLE, n))
            self.settle(s, "%s 9" % HANDLE)
            self.assertEqual(len(self.notices(s)), 1, self.notices(s))

    def test_none_while_the_terminal_reports_focus_in(self):
        with Room(quiet=True) as room, self.session(room) as s:
            s.send_bytes(b"\x1b[I")  # focus in
            time.sleep(0.2)
            room.send_line("[USR00002:01:Taro]%s, seen" % HANDLE)
            self.settle(s, "seen")
            self.assertEqual(self.notices(s), [])
            self.assertIn(b"\x1b[?1004h", s.captured())  # chat3 asked for focus reports
            s.send_bytes(b"\x1b[O")  # and out again
            time.sleep(0.2)
            room.send_line("[USR00002:01:Taro]%s, away" % HANDLE)
            self.settle(s, "away")
            self.assertEqual(self.notices(s), ["chat3: Taro: まさる, away".encode()])


class InScreen(Chat3Session):
    """chat3 inside GNU screen inside the pane: the pane shows what screen makes of it."""

    def pid_wrapper(self, directory, argv):
        return Pane.pid_wrapper(directory, ["screen", "-U", "-c", "/dev/null"] + list(argv))


class InsideGnuScreen(unittest.TestCase):
    def test_screen_passes_the_notice_on_to_the_terminal(self):
        with Room(quiet=True) as room, InScreen(program_dir=program(self), line=room, capture=True) as s:
            s.wait_for("入力＞", timeout=10, row=22)
            s.type("hello all")
            s.send_keys("Enter")
            s.wait_for("%s]hello all" % HANDLE)
            room.send_line("[USR00002:01:Taro]%sさん" % HANDLE)
            room.send_line("[USR00003:01:Hana]after")
            s.wait_for("after")
            time.sleep(0.3)
            # chat3 wrapped it in screen's DCS; screen hands the OSC inside to its terminal,
            # each character cut to a byte: only ASCII can go that way.
            out = s.captured()
            self.assertEqual(out.count(b"\x1b]9;"), 1, out)
            self.assertIn(b"\x1b]9;chat3: Taro: ?????\x07", out)
            quit_by_menu(s)


RECORDER = """#!/usr/bin/python3
import json, sys
with open(%r, "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
"""


class NotifyCommand(unittest.TestCase):
    def test_the_command_gets_title_and_body_as_two_arguments(self):
        line = PtyLine()
        self.addCleanup(line.close)
        tools = program(self)
        record = os.path.join(tools, "notified")
        recorder = os.path.join(tools, "recorder")
        with open(recorder, "w") as f:
            f.write(RECORDER % record)
        os.chmod(recorder, 0o755)
        env = {"CHAT_NOTIFY": recorder + " --from chat3"}
        with utf8_session(self, line, env) as s:
            prog = s.program_dir
            line.send(("[USR00002:01:Eve]%s $(touch owned) `id` \x1b]0;x\x07\u009c\u202eevil; end\r\n"
                       % HANDLE).encode())
            for n in range(10):  # a flood: held back by the limiter
                line.send(("[USR%05d:01:Taro%d]%s %d\r\n" % (n + 3, n, HANDLE, n)).encode())
            s.wait_for("%s 9" % HANDLE)
            deadline = time.monotonic() + 5
            while not os.path.exists(record) and time.monotonic() < deadline:
                time.sleep(0.05)
            time.sleep(0.3)
            with open(record) as f:
                calls = [json.loads(row) for row in f]
            self.assertEqual(len(calls), 1, calls)
            self.assertEqual(calls[0][:3], ["--from", "chat3", "chat3"])
            self.assertEqual(len(calls[0]), 4, calls)
            body = calls[0][3]
            self.assertTrue(body.startswith("Eve: %s $(touch owned) `id` " % HANDLE), body)
            self.assertTrue(body.endswith("evil; end"), body)
            for bad in ("\x1b", "\x07", "\u009c", "\u202e"):
                self.assertNotIn(bad, body)
            self.assertFalse(os.path.exists(os.path.join(prog, "owned")))
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)


if __name__ == "__main__":
    main()
