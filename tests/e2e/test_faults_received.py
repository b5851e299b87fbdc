"""What the room sends, as it arrives on the line: a title string of a login shell before a
line, a line longer than 256 bytes and one longer than chat3 keeps, and a greeting that another
member repeats after the user. Seen on the screen, in its colours, and in the day's log."""

import os
import unittest

from harness import Chat3Session, Room, day_logs, directory_with, main, quiet_env, quit_by_menu

PROMPT = "入力＞"
HANDLE = "まさる"  # the room's handle for the user
TARO = "[ABC12345:01:Taro]hi"
# The demo room's long line: 330 bytes ending "END".
LONG = ("[KTA20002:01:Long]" + "".join("%03d-abcdefghi " % i for i in range(24)))[:327] + "END"
TOO_LONG = "[KTA20002:01:Long]" + "y" * 2982  # 3000 bytes: 2048 are kept
CUT_MARK = "（以下略）"
GREETING = "こんばんは～"


def logging_env() -> bytes:
    """The usual settings, the log on in the program directory without time records."""
    return quiet_env(((12, 1),), texts=((22, b""),))


def pieces(line: str):
    """A line in pieces of at most 79 columns; a double-byte character is never split."""
    out, piece, width = [], "", 0
    for ch in line:
        w = len(ch.encode("cp932"))
        if width + w > 79:
            out.append(piece)
            piece, width = "", 0
        piece += ch
        width += w
    return out + [piece] if piece else out


def rows_of(s, wanted):
    """The rows (1-based) on which the consecutive texts `wanted` stand, or None."""
    rows = [r.rstrip() for r in s.screen()[:21]]
    wanted = [w.rstrip() for w in wanted]
    for top in range(len(rows) - len(wanted) + 1):
        if rows[top:top + len(wanted)] == wanted:
            return top + 1
    return None


class ReceivedFaults(unittest.TestCase):
    def test_strings_long_lines_and_a_repeated_greeting(self):
        program = directory_with(self, {"CHAT.ENV": logging_env()})
        own = "[USR00001:01:%s]%s" % (HANDLE, GREETING)  # the room's broadcast
        repeat = "[KTA20002:01:ﾐﾕｷ]%s" % GREETING
        about_her = "[ABC12345:01:Taro]ﾐﾕｷさん、元気？"
        about_me = "[ABC12345:01:Taro]%sさん、元気？" % HANDLE
        with Room() as room, Chat3Session(program_dir=program, line=room) as s:
            s.wait_for(PROMPT, row=22, timeout=10)

            # A login shell's title strings: neither their text nor the next line's speaker is lost.
            room.send(b"\x1b]0;user@host: ~\x07" + TARO.encode() + b"\r\n")
            room.send(b"\x1b]2;name\x1b\\" + TARO.encode() + b"!\r\n")
            s.wait_for(TARO + "!", row=21)
            self.assertEqual(s.row(20).rstrip(), TARO)

            room.send_line(LONG)
            s.wait_for(lambda p: rows_of(p, pieces(LONG)))
            room.send_line(TOO_LONG)
            kept = pieces(TOO_LONG[:2048] + CUT_MARK)
            s.wait_for(lambda p: rows_of(p, kept[-3:]))

            # The user's greeting, then a member's: only the first is the user's.
            s.type(GREETING)
            s.send_keys("Enter")
            room.wait_recorded(GREETING.encode("cp932") + b"\r")
            s.wait_for(own, row=21)
            for line in (repeat, about_her, about_me):
                room.send_line(line)
            s.wait_for(about_me, row=21)
            cells = s.cells()
            yellow = (3, 11)
            self.assertNotIn(cells[20 - 1][0].bg, yellow, "ﾐﾕｷ is not the user")
            self.assertIn(cells[21 - 1][0].bg, yellow, "the user is mentioned")
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)

        names = day_logs(program)
        self.assertEqual(len(names), 1, names)
        with open(os.path.join(program, names[0]), "rb") as f:
            log = f.read().decode("cp932").split("\r\n")
        expected = [TARO, TARO + "!"] + pieces(LONG) + kept + ["+--cut: 952 bytes not kept-->"]
        expected += [own, repeat, about_her, about_me, ""]
        self.assertEqual(log, expected)


if __name__ == "__main__":
    main()
