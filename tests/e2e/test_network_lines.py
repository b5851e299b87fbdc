"""A port named tcp:HOST:PORT or telnet:HOST:PORT: chat3 connects to the room on 127.0.0.1 and
chats over the connection both ways; telnet's negotiation never cuts a character; a room that
closes the connection is a line that went away; a UTF-8 room shows and logs what the
Shift-JIS room does, and gets UTF-8 from chat3."""

import os
import shutil
import socket
import tempfile
import unittest

from harness import Chat3Session, NetRoom, day_logs, usual_env, main, quit_by_menu

HANDLE = "まさる"
TYPED = "こんにちは、ｶﾅもどうぞ"
OWN = "[USR00001:01:%s]%s" % (HANDLE, TYPED)
FROM_TARO = "[ABC12345:01:Taro]漢字とｶﾅと①です"
FROM_KEN = "[NIF01111:01:ケン君]まだいる？"
LOST = "回線が切断されました"


def chat_env() -> bytes:
    # time_mode 0: no time records, so the log holds the lines alone
    return usual_env((
        (12, 1),    # log_mode: the conversation is logged
    ), texts=(
        (22, b""),  # log_dir: the program's directory
    ))


def shown_rows(s, texts):
    """Each text's row in the display area (None when it is not there). The terminal draws
    the ambiguous ① two cells wide."""
    rows = [r.rstrip().replace("① ", "①") for r in s.screen()[:21]]
    return [rows.index(t) + 1 if t in rows else None for t in texts]


class NetworkLines(unittest.TestCase):
    def start(self, room, env=None):
        program = tempfile.mkdtemp(prefix="chat3-net-")
        self.addCleanup(shutil.rmtree, program, True)
        with open(os.path.join(program, "CHAT.ENV"), "wb") as f:
            f.write(chat_env())
        s = Chat3Session(program_dir=program, line=room, env=env)
        self.addCleanup(s.close)
        s.wait_for("入力＞", row=22, timeout=10)
        return s, program

    def chat(self, s, room, charset="cp932"):
        """One line each way, and the log chat3 wrote by the time it quit."""
        s.type(TYPED)
        s.wait_for(TYPED, row=22)
        s.send_keys("Enter")
        sent = room.wait_recorded(TYPED.encode(charset) + b"\r")
        s.wait_for(OWN)
        room.send_line(FROM_TARO)
        room.send_line(FROM_KEN)
        s.wait_for(FROM_KEN)
        rows = shown_rows(s, [OWN, FROM_TARO, FROM_KEN])
        self.assertNotIn(None, rows, "\n".join(s.screen()))
        self.assertEqual(rows, [rows[0], rows[0] + 1, rows[0] + 2], "\n".join(s.screen()))
        quit_by_menu(s)
        self.assertEqual(s.wait_exit(10), 0)
        return sent

    def log_of(self, program):
        names = day_logs(program)
        self.assertEqual(len(names), 1, names)
        with open(os.path.join(program, names[0]), "rb") as f:
            return f.read()

    def test_tcp_chats_both_ways(self):
        with NetRoom() as room:
            s, program = self.start(room)
            sent = self.chat(s, room)
            # Nothing but the line: no telnet bytes, CR alone.
            self.assertEqual(sent, TYPED.encode("cp932") + b"\r")
        self.assertEqual(self.log_of(program),
                         b"".join(t.encode("cp932") + b"\r\n" for t in (OWN, FROM_TARO, FROM_KEN)))

    def test_telnet_agrees_binary_refuses_the_rest_and_keeps_characters_whole(self):
        # The room puts a negotiation inside the first double-byte character of every line.
        with NetRoom("--telnet", "--negotiate-mid-char") as room:
            s, _ = self.start(room)
            sent = self.chat(s, room)
            self.assertNotIn(b"\xff", sent)
            self.assertNotIn(b"\r\x00", sent, "binary is agreed: CR goes alone")
            told = room.stderr()
            for answer in ("WILL 0", "DO 0", "DO 1", "WONT 24", "WONT 31"):
                self.assertIn("telnet from chat3: " + answer + "\n", told)
            self.assertNotIn("WILL 24", told)
            self.assertNotIn("WILL 1\n", told, "the service echoes, chat3 does not")

    def test_the_room_closing_the_connection_is_a_line_that_went_away(self):
        room = NetRoom()
        self.addCleanup(lambda: room.process.poll() is None and room.close())  # closes once
        s, _ = self.start(room)
        s.wait_for(lambda p: "環境を初期化しました" not in p.screen_text())
        room.close()
        s.wait_for(LOST)
        s.wait_for(lambda p: LOST not in p.screen_text())
        s.type("still here")
        s.wait_for("入力＞still here", row=22)
        self.assertIsNone(s.exit_code())
        quit_by_menu(s)
        self.assertEqual(s.wait_exit(10), 0)

    def test_escape_gives_up_a_connection_that_does_not_come(self):
        # A port whose queue of connections is full: the kernel leaves a new one unanswered.
        service = socket.socket()
        self.addCleanup(service.close)
        service.bind(("127.0.0.1", 0))
        service.listen(0)
        port = service.getsockname()[1]
        for _ in range(3):
            waiting = socket.socket()
            self.addCleanup(waiting.close)
            waiting.setblocking(False)
            waiting.connect_ex(("127.0.0.1", port))
        probe = socket.socket()
        self.addCleanup(probe.close)
        probe.settimeout(0.5)
        try:
            probe.connect(("127.0.0.1", port))
            self.skipTest("this kernel answers connections beyond the queue")
        except socket.timeout:
            pass
        address = "127.0.0.1:%d" % port
        s = Chat3Session(env={"CHAT_PORT1": "tcp:" + address})
        self.addCleanup(s.close)
        s.wait_for(address + "に接続中（ESCで中止）", row=22, timeout=10)
        s.send_keys("Escape")
        s.wait_for(address + "：接続を中止しました", row=22)
        s.wait_for("入力＞", row=22, timeout=10)  # offline, and ready for typing
        s.type("hi")
        s.send_keys("Enter")
        s.wait_for(lambda p: any(r.rstrip().endswith("hi") for r in p.screen()[:21]))
        quit_by_menu(s)
        self.assertEqual(s.wait_exit(10), 0)

    def test_a_utf8_room_shows_and_logs_what_the_shift_jis_room_does(self):
        results = {}
        for charset, args, env in (("cp932", (), None),
                                   ("utf-8", ("--charset", "utf-8"), {"CHAT_LINE_CHARSET": "UTF-8"})):
            with NetRoom(*args) as room:
                s, program = self.start(room, env)
                sent = self.chat(s, room, charset)
                results[charset] = (sent, self.log_of(program))
        self.assertEqual(results["utf-8"][0], TYPED.encode("utf-8") + b"\r")
        self.assertEqual(results["cp932"][0], TYPED.encode("cp932") + b"\r")
        # Above the line nothing changes: the log is Shift-JIS, line for line the same.
        self.assertEqual(results["utf-8"][1], results["cp932"][1])
        self.assertIn(FROM_TARO.encode("cp932"), results["utf-8"][1])


if __name__ == "__main__":
    main()
