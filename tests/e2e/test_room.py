"""The simulated chat room itself, seen from the side of the line chat3 opens."""
import json
import os
import re
import sys
import time
import unittest

from harness import ExecRoom, Pane, Room, main

ME = "[USR00001:01:まさる]".encode("cp932")
ID_WORD = re.compile(r"^[A-Za-z]{3}[0-9]{5}$")


def sj(text):
    return text.encode("cp932")


def read_user_list(data: bytes):
    """A reader as small as chat3's: the header's 4th word is HANDLE, member lines have the
    ID as 3rd word, the first other line closes the list. Returns [(channel, id, handle)],
    or None for the no-user answer."""
    members, state = [], 1
    for raw in data.split(b"\r\n"):
        words = raw.decode("cp932").split()
        if state == 1:
            if words and words[0] == "◆該当するユーザーはいません◆":
                return None
            if len(words) >= 4 and words[3] == "HANDLE":
                state = 2
        elif state == 2:
            if len(words) < 4 or not ID_WORD.match(words[2]):
                return members
            members.append((words[1], words[2], " ".join(words[3:])))
    raise AssertionError("user list not closed: %r" % data)


class Exchange:
    """The line end and the offset of what was read so far, for one question at a time."""

    def __init__(self, line):
        self.line, self.seen = line, 0

    def ask(self, sent: bytes, until: bytes) -> bytes:
        self.line.write(sent)
        data = self.line.read_until(lambda d: until in d[self.seen:])
        end = data.index(until, self.seen) + len(until)
        answer, self.seen = data[self.seen:end], end
        return answer


class EchoAndBroadcast(unittest.TestCase):
    def test_echo_off_sends_the_broadcast_alone(self):
        with Room() as room, room.open_line() as line:
            answer = Exchange(line).ask(b"hello\r", b"hello\r\n")
            self.assertEqual(answer, ME + b"hello\r\n")

    def test_echo_on_sends_the_characters_then_cr_lf_then_the_broadcast(self):
        with Room("--echo", "on") as room, room.open_line() as line:
            text = sj("こんにちは abc")
            answer = Exchange(line).ask(text + b"\r", ME + text + b"\r\n")
            self.assertEqual(answer, text + b"\r\n" + ME + text + b"\r\n")

    def test_echo_commands_switch_echo_from_the_next_line(self):
        with Room() as room, room.open_line() as line:
            x = Exchange(line)
            on = x.ask(b"/ECHO_ON\r", b"[ON]\r\n")
            self.assertFalse(on.startswith(b"/ECHO_ON"), on)
            self.assertEqual(x.ask(b"x\r", ME + b"x\r\n"), b"x\r\n" + ME + b"x\r\n")
            off = x.ask(b"/ECHO_OFF\r", b"[OFF]\r\n")
            self.assertTrue(off.startswith(b"/ECHO_OFF\r\n"), off)
            self.assertEqual(x.ask(b"y\r", ME + b"y\r\n"), ME + b"y\r\n")

    def test_broadcast_forms(self):
        cases = [
            ((), b"[USR00001:01:" + sj("まさる") + b"]hi\r\n"),
            (("--format", "bracket", "--id", "ABC00007", "--handle", "Hanako"),
             b"[ABC00007:01:Hanako]hi\r\n"),
            (("--format", "paren"), b"(USR00001," + sj("まさる") + b")hi\r\n"),
            (("--format", "angle", "--handle", "ｹﾝ"), sj("ｹﾝ") + b"> hi\r\n"),
        ]
        for args, expected in cases:
            with self.subTest(args=args), Room(*args) as room, room.open_line() as line:
                self.assertEqual(Exchange(line).ask(b"hi\r", b"hi\r\n"), expected)

    def test_empty_line_broadcasts_nothing(self):
        with Room() as room, room.open_line() as line:
            x = Exchange(line)
            self.assertEqual(x.ask(b"\r" + b"after\r", b"after\r\n"), ME + b"after\r\n")


class Commands(unittest.TestCase):
    def test_user_list_answers(self):
        with Room() as room, room.open_line() as line:
            x = Exchange(line)
            everybody = read_user_list(x.ask(b"/U\r", sj(" 名\r\n")))
            ids = [m[1] for m in everybody]
            self.assertIn(("01", "USR00001", "まさる"), everybody)
            self.assertIn(("01", "KTA20002", "ﾐﾕｷ"), everybody)
            self.assertIn(("01", "NIF01111", "ケン君"), everybody)
            self.assertTrue(any(len(sj(m[2])) > 20 for m in everybody), everybody)
            self.assertEqual(len(ids), len(set(ids)))
            for channel in ("1", "2"):
                chosen = read_user_list(x.ask(b"/U " + channel.encode() + b"\r", sj(" 名\r\n")))
                self.assertTrue(chosen)
                self.assertEqual({m[0] for m in chosen}, {"0" + channel})
                self.assertEqual(sorted(chosen),
                                 sorted(m for m in everybody if m[0] == "0" + channel))
            nobody = x.ask(b"/U nobody\r", b"\r\n")
            self.assertEqual(nobody, sj("◆該当するユーザーはいません◆\r\n"))
            self.assertIsNone(read_user_list(nobody))

    def test_send_and_prof_answer_as_command_responses(self):
        response = re.compile(rb"^\[SYS00000:00:[^\]]*\][^|]*\|.*\[.*\]")
        with Room() as room, room.open_line() as line:
            x = Exchange(line)
            sent = x.ask(sj("/SEND NIF01111 やあ\r"), b"\r\n")
            self.assertRegex(sent, response)
            self.assertIn(b"NIF01111", sent)
            absent = x.ask(b"/SEND ZZZ99999 hi\r", b"\r\n")
            self.assertRegex(absent, response)
            self.assertNotEqual(absent.replace(b"ZZZ99999", b"NIF01111"), sent)
            prof = x.ask(b"/PROF NIF01111\r", b"------\r\n").split(b"\r\n")
            self.assertRegex(prof[0], response)
            self.assertTrue(any(sj("ケン君") in l for l in prof[1:]), prof)
            self.assertRegex(x.ask(b"/NOSUCH\r", b"\r\n"), response)


class Streams(unittest.TestCase):
    def test_control_fifo_passes_bytes_unchanged(self):
        blob = (bytes(range(256)) + b"\r\n" + sj("[ABC12345:01:Taro]こんにちは") + b"\r\n"
                + b"\x1b[1;32mgreen\x1b[m\n" + b"no line end at all")
        with Room() as room, room.open_line() as line:
            room.send(blob)
            self.assertEqual(line.read_until(lambda d: len(d) >= len(blob)), blob)
            self.assertEqual(line.read_for(0.3), blob)

    def test_recorder_keeps_every_byte_chat3_sent(self):
        sent = bytes(range(1, 256)) + sj("漢字\r") + b"\r\r" + b"tail without cr"
        with Room() as room, room.open_line() as line:
            line.write(sent)
            room.wait_recorded(b"tail without cr")
            self.assertEqual(room.recorded(), sent)

    def test_baud_paces_the_output(self):
        blob = b"x" * 1918 + b"\r\n"  # two seconds at 9600 bps, ten bits a byte
        with Room("--baud", "9600") as room, room.open_line() as line:
            start = time.monotonic()
            room.send(blob)
            line.read_until(lambda d: len(d) >= len(blob), timeout=20)
            self.assertGreater(time.monotonic() - start, 1.6)

    def test_line_can_be_opened_again_after_closing(self):
        with Room() as room:
            with room.open_line() as line:
                Exchange(line).ask(b"first\r", b"first\r\n")
            with room.open_line() as line:
                self.assertEqual(Exchange(line).ask(b"second\r", b"second\r\n"),
                                 ME + b"second\r\n")


class Members(unittest.TestCase):
    def talk(self, seed, lines=300):
        with Room("--interval", "4", quiet=False, seed=seed) as room, room.open_line() as line:
            data = line.read_until(lambda d: d.count(b"\r\n") >= lines, timeout=30)
        return data.split(b"\r\n")[:lines]

    def test_same_seed_same_talk(self):
        first, again, other = self.talk(7, 120), self.talk(7, 120), self.talk(8, 120)
        self.assertEqual(first, again)
        self.assertNotEqual(first, other)

    def test_talk_has_the_whole_mix(self):
        lines = self.talk(3)
        speakers = {l[1:l.index(b"]")].split(b":")[2] for l in lines if l.startswith(b"[")}
        decoded = {s.decode("cp932") for s in speakers}
        self.assertIn("ﾐﾕｷ", decoded)          # half-width katakana
        self.assertIn("ケン君", decoded)        # honorific
        self.assertTrue(any(len(s) > 20 for s in speakers), decoded)
        self.assertTrue(any(len(l) > 256 for l in lines))
        self.assertTrue(any(80 < len(l.decode("cp932")) and len(l) <= 256 for l in lines))
        self.assertTrue(any(b"\x1b[" in l for l in lines))
        mentions = [l for l in lines if l.startswith(b"[") and sj("まさる") in l.split(b"]", 1)[1]]
        self.assertTrue(mentions)
        notices = [l for l in lines if l.startswith(sj("＊"))]
        self.assertTrue(any(sj("入室") in l for l in notices))
        self.assertTrue(any(sj("退室") in l for l in notices))
        self.assertTrue(any(re.match(rb"^\[SYS00000:[^\]]*\][^|]*\|.*\[.*\]", l) for l in lines))

    def test_quiet_room_says_nothing(self):
        with Room("--interval", "4") as room, room.open_line() as line:
            self.assertEqual(line.read_for(0.5), b"")


CHILD = r"""
import json, os, sys
report = {"stdin_tty": os.isatty(0), "stdout_tty": os.isatty(1)}
report["line"] = os.ttyname(0) if report["stdin_tty"] else None
report["same_line"] = report["stdin_tty"] and os.ttyname(1) == report["line"]
with open("/proc/self/stat") as f:
    report["ctty"] = int(f.read().rsplit(")", 1)[1].split()[4])  # tty_nr
report["line_rdev"] = os.fstat(0).st_rdev
os.write(1, b"from child\r")
data = b""
while b"from child\r\n" not in data:
    data += os.read(0, 1024)
report["broadcast"] = data.decode("cp932")
with open(sys.argv[1], "w") as f:
    json.dump(report, f)
sys.exit(3)
"""


class ExecForm(unittest.TestCase):
    def test_child_gets_the_line_on_stdin_stdout_and_keeps_the_terminal(self):
        with ExecRoom() as room:
            child = os.path.join(room.dir, "child.py")
            report = os.path.join(room.dir, "report.json")
            with open(child, "w") as f:
                f.write(CHILD)
            pane = Pane(room.command([sys.executable, child, report]))
            try:
                self.assertEqual(pane.wait_exit(), 3)
                with open(report) as f:
                    r = json.load(f)
                terminal = os.stat(pane.flag("pane_tty")).st_rdev
            finally:
                pane.close()
        self.assertTrue(r["stdin_tty"] and r["stdout_tty"] and r["same_line"], r)
        self.assertEqual(r["ctty"], terminal)
        self.assertNotEqual(r["line_rdev"], r["ctty"])
        self.assertEqual(r["broadcast"], "[USR00001:01:まさる]from child\r\n")


if __name__ == "__main__":
    main()
