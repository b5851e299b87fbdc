"""Receiving end to end: a scripted stream from the simulated room (own echo, a command
response, a mention, a highlighted handle, a 100-column line, an ANSI-coloured line, a lone
CR and a CR LF pair) shows on the screen in the right pieces and colours, and the day's log
file holds exactly the logged pieces, in Shift-JIS with CR LF."""

import datetime
import os
import shutil
import tempfile
import unittest

from harness import Chat3Session, Room, day_logs, usual_env, main, quit_by_menu

HANDLE = "まさる"  # the room's handle for the user
OWN = "[USR00001:01:%s]hello all" % HANDLE
HANA_FIRST = "[USR00003:01:Hana]hi"
COMMAND = "[SYS00000:01:Host]list|USR00001 [01] ok"
MENTION = "[USR00002:01:Taro]%sさん、こんにちは" % HANDLE
HIGHLIGHTED = "[USR00003:01:Hana]hello %s" % HANDLE
LONG = "[USR00004:01:Long]" + "".join(chr(ord("a") + i % 26) for i in range(82))  # 100 columns
ANSI_SENT = b"[USR00005:01:Ansi]\x1b[1;31mred\x1b[0m text\r\n"
ANSI_SHOWN = "[USR00005:01:Ansi]red text"
CR_SENT = b"[USR00002:01:Taro]cr\rlf\r\n\r\n"
CR_SHOWN = "[USR00002:01:Taro]crlf"


def chat_env() -> bytes:
    # time_mode 0: no records, no elapsed time
    return usual_env((
        (6, 0),     # show_commands: command responses hidden
        (12, 2),    # log_mode: command responses are logged too
    ), texts=(
        (22, b""),  # log_dir: empty, the current directory (the program's)
    ))


def log_name(day: datetime.date) -> str:
    return "CB.%s%02d" % ("123456789ABC"[day.month - 1], day.day)


def find_row(s, text):
    for i, r in enumerate(s.screen()[:21]):
        if r.rstrip() == text:
            return i + 1
    return None


class ReceivingEndToEnd(unittest.TestCase):
    def test_stream_on_screen_and_in_the_log(self):
        with Room(quiet=True) as room:
            program = tempfile.mkdtemp(prefix="chat3-recv-")
            try:
                with open(os.path.join(program, "CHAT.ENV"), "wb") as f:
                    f.write(chat_env())
                day = datetime.date.today()
                with Chat3Session(program_dir=program, line=room) as s:
                    self.run_stream(s, room)
                    quit_by_menu(s)
                    self.assertEqual(s.wait_exit(10), 0)
                names = day_logs(program)
                self.assertIn(names[0] if names else None, (log_name(day), log_name(datetime.date.today())))
                with open(os.path.join(program, names[0]), "rb") as f:
                    log = f.read()
                expected = [OWN, HANA_FIRST, COMMAND, MENTION, HIGHLIGHTED, LONG[:79], LONG[79:],
                            ANSI_SHOWN, CR_SHOWN]
                self.assertEqual(log, b"".join(l.encode("cp932") + b"\r\n" for l in expected))
            finally:
                shutil.rmtree(program, ignore_errors=True)

    def run_stream(self, s, room):
        s.wait_for("入力＞", timeout=10, row=22)
        # Own echo: the room broadcasts the typed line with the user's handle.
        s.type("hello all")
        s.send_keys("Enter")
        room.wait_recorded(b"hello all\r")
        s.wait_for(OWN)
        room.send_line(HANA_FIRST)
        s.wait_for(HANA_FIRST)

        # Register Hana for highlighting: F3, 登録, the second real member (after まさる).
        s.send_keys("F3")
        s.wait_for("強調表示", timeout=5)
        s.send_keys("Enter")
        s.wait_for("強調表示登録", timeout=5)
        s.send_keys("Down")
        s.send_keys("Enter")
        s.wait_for(lambda p: "強調表示登録" not in p.screen_text() and "強調表示" in p.screen_text())
        s.send_keys("Escape")
        s.wait_for(lambda p: "強調表示" not in p.screen_text())

        room.send_line(COMMAND)
        room.send_line(MENTION)
        room.send_line(HIGHLIGHTED)
        room.send_line(LONG)
        room.send(ANSI_SENT)
        room.send(CR_SENT)
        s.wait_for(CR_SHOWN)

        rows = s.screen()
        self.assertIsNone(find_row(s, COMMAND), "a command response stays hidden\n" + "\n".join(rows))
        self.assertTrue(all("list|" not in r for r in rows))
        own = find_row(s, OWN)
        mention = find_row(s, MENTION)
        highlighted = find_row(s, HIGHLIGHTED)
        long1 = find_row(s, LONG[:79])
        long2 = find_row(s, LONG[79:])
        ansi = find_row(s, ANSI_SHOWN)
        crlf = find_row(s, CR_SHOWN)
        for name, r in (("own", own), ("mention", mention), ("highlighted", highlighted),
                        ("long 1", long1), ("long 2", long2), ("ansi", ansi), ("crlf", crlf)):
            self.assertIsNotNone(r, "%s not on the screen\n%s" % (name, "\n".join(rows)))
        self.assertEqual([mention + 1, highlighted + 1, long1 + 1, long2 + 1, ansi + 1],
                         [highlighted, long1, long2, ansi, crlf], "\n".join(rows))
        self.assertEqual(crlf, 21, "the newest line on row 21, no blank line after the CR LF pair")

        cells = s.cells()

        def colours(r):
            c = cells[r - 1]
            return c[0].bg, c[40].bg, c[79].bg

        yellow, green = (3, 11), (2, 10)
        self.assertTrue(all(bg in yellow for bg in colours(mention)), colours(mention))
        self.assertTrue(all(bg in green for bg in colours(highlighted)),
                        "a highlighted speaker wins over the mention: %r" % (colours(highlighted),))
        for r in (own, long1, long2, ansi, crlf):
            self.assertTrue(all(bg in (None, 0) for bg in colours(r)), (r, colours(r)))
        # The ANSI colour of the room is not passed on: the text is in the normal colour.
        self.assertIn(cells[ansi - 1][18].fg, (None, 7, 15))
        self.assertEqual(cells[ansi - 1][18].ch, "r")


if __name__ == "__main__":
    main()
