"""A night in the room: one user's evening against the simulated room, driven through the keys
as a user would, with the screen checked at each step; then CHAT.ENV, CHAT.MES and the day's
log. The same evening runs on the three forms of the line: the line owned (a link to the
room's pty), handed over by the room as chat3's parent, and telnet to the room's port with a
login at its prompts.

    python3 test_night.py [--build-dir DIR] [NightInTheRoom.test_link]
"""

import os
import re
import shutil
import struct
import tempfile
import unittest

from harness import (Chat3Session, ExecRoom, NetRoom, Room, _wait, day_logs, default_size, main,
                     quit_by_menu)

ME = "まさる"  # the room's handle for the user
PROMPT = "入力＞"
LOST = "回線が切断されました"
PASSWORD = "n1ght"
WELCOME = "ようこそチャットルームへ"
YELLOW, GREEN = (3, 11), (2, 10)
SEPARATOR = "─" * 80
# A notice: the passthrough, OSC 9 inside with every ESC doubled, ST, the passthrough's ST.
NOTICE = re.compile(rb"\x1bPtmux;\x1b\x1b\]9;(.*?)\x1b\x1b\\\x1b\\", re.S)

OWN = "こんばんは、みなさん"
ANN = "[ABC00001:01:Ann]good evening"
BOB = "[ABC00002:01:Bob]hello there"
CID = "[ABC00003:01:Cid]hi all"
BOB_AGAIN = "[ABC00002:01:Bob]a highlighted line"
MENTION = "[ABC00003:01:Cid]%sさん、お元気ですか" % ME
SELECTION = "こんにちは。よろしくお願いします。"  # the shipped CHAT.SEL's first line
REGISTERED = "また明日の夜に"
SENT_FILE = ["night file line one", "二行目のファイル"]
WHILE_VIEWING = "[ABC00001:01:Ann]written while the log is viewed"
HIDDEN = "[SYS00000:01:Host]list|USR00001 [01] hidden"
AFTER_SETTINGS = "[ABC00001:01:Ann]after the settings"
BACK_AGAIN = "[ABC00002:01:Bob]welcome back"


def numbers(block, offset, count=1):
    return struct.unpack_from("<%dH" % count, block, offset)


def text_field(block, offset):
    length, start = numbers(block, offset, 2)
    return block[offset + 4 + start:offset + 4 + start + length]


def shown(row):
    """A row as the user reads it ("●" drawn one column wide gets a blank after it)."""
    return row.rstrip().replace("● ", "●")


CLOCK = re.compile(r" +\d\d:\d\d:\d\d$")


def rows_of(s, last=21):
    """The display rows as read, row 1 without the clock at its right end."""
    rows = [shown(r) for r in s.screen()[:last]]
    rows[0] = CLOCK.sub("", rows[0])
    return rows


def unclocked(s):
    """The whole screen, the clock of row 1 taken out: it moves on by itself."""
    rows = s.screen()
    return [CLOCK.sub("", rows[0].rstrip())] + rows[1:]


def find_row(s, text, last=21):
    for i, r in enumerate(rows_of(s, last)):
        if r == text:
            return i + 1
    return None


def offline(s):
    return s.row(max(24, s.ROWS - 1)).rstrip().endswith("断")  # the label row


def gone(text):
    return lambda s: text not in s.screen_text()


class Line:
    """One form of the line: how the room starts, how the user gets in, how it goes away."""

    def __init__(self, test, form):
        self.test, self.form = test, form
        self.recorded_before = b""
        if form == "link":
            self.link_dir = tempfile.mkdtemp(prefix="chat3-night-link-")
            test.addCleanup(shutil.rmtree, self.link_dir, True)
            self.link = os.path.join(self.link_dir, "line")
            self.room = Room(quiet=True, link=self.link)
        elif form == "exec":
            self.room = ExecRoom(quiet=True)
        else:
            self.room = NetRoom("--telnet", "--login", quiet=True)
        test.addCleanup(lambda: self.room and self.room.close())

    def recorded(self):
        return self.recorded_before + self.room.recorded()

    def wait_recorded(self, what, timeout=5.0):
        _wait(lambda: what in self.recorded(), timeout,
              lambda: "%r in what chat3 sent: %r" % (what, self.recorded()[-400:]))

    def log_in(self, s):
        """At the telnet room's prompts: the name, then the password, masked."""
        if self.form != "telnet":
            return
        s.wait_for(lambda p: "login:" in rows_of(p), timeout=10)
        s.type("ux3")
        s.send_keys("Enter")
        self.wait_recorded(b"ux3\r")
        s.wait_for(lambda p: "Password:" in rows_of(p))
        s.type(PASSWORD)
        s.wait_for(PROMPT + "*" * len(PASSWORD), row=22)
        s.send_keys("Enter")
        s.wait_for(WELCOME)
        self.test.assertNotIn(PASSWORD, s.screen_text())

    def lose_and_come_back(self, s):
        """The service goes away under chat3; Ctrl+K R makes the line again where it can."""
        if self.form == "link":
            self.recorded_before += self.room.recorded()
            self.room.close()  # the pty behind the link is gone
            self.room = None
        else:
            self.room.send(b"@@drop\n")
        s.wait_for(LOST, timeout=10)
        s.wait_for(offline)
        s.wait_for(gone(LOST), timeout=10)
        if self.form == "link":
            self.room = Room(quiet=True, link=self.link)
        s.send_keys("C-k")
        s.wait_for("^K", row=23)
        s.type("r")
        if self.form == "exec":
            # A line handed over by the parent cannot be made again by chat3.
            s.wait_for("この回線は再接続できません")
            s.wait_for(gone("この回線は再接続できません"), timeout=10)
            self.test.assertTrue(offline(s))
            return False
        s.wait_for("回線を再接続しました")
        s.wait_for(lambda p: not offline(p), timeout=10)
        # The simulated room asks for the login on its first connection only.
        return True


class NightInTheRoom(unittest.TestCase):
    def test_link(self):
        self.night("link")

    def test_exec(self):
        self.night("exec")

    def test_telnet(self):
        self.night("telnet")

    # ------------------------------------------------------------------ the scenario

    def night(self, form):
        cols, rows = default_size()
        program = tempfile.mkdtemp(prefix="chat3-night-")
        self.addCleanup(shutil.rmtree, program, True)
        with open(os.path.join(program, "NIGHT.TXT"), "wb") as f:
            f.write("".join(l + "\r\n" for l in SENT_FILE).encode("cp932"))
        line = Line(self, form)
        room = line.room
        # TMUX as tmux sets it in its panes: chat3 wraps its notices for the passthrough.
        s = Chat3Session(program_dir=program, line=room, env={"TMUX": "/tmp/tmux-0/default,1,0"},
                         capture=True)
        self.addCleanup(s.close)
        s._tmux("set-option", "-g", "allow-passthrough", "on")
        self.s, self.line = s, line
        self.assertFalse(os.path.exists(os.path.join(program, "CHAT.ENV")))

        # No settings yet: the defaults, told once.
        s.wait_for("環境を初期化しました", timeout=10)
        s.wait_for(gone("環境を初期化しました"), timeout=10)
        s.wait_for(PROMPT, row=22)
        self.assertIn("SHIFT", s.row(24))
        self.assertFalse(offline(s))
        line.log_in(s)

        # The user says good evening: the room's broadcast tells chat3 its handle.
        s.type(OWN)
        s.wait_for(PROMPT + OWN, row=22)
        s.send_keys("Enter")
        line.wait_recorded(OWN.encode("cp932") + b"\r")
        own = "[USR00001:01:%s]%s" % (ME, OWN)
        s.wait_for(own)
        s.wait_for(lambda p: p.row(22).rstrip() == PROMPT)

        # Members talk.
        for text in (ANN, BOB, CID):
            room.send_line(text)
            s.wait_for(text)
        self.assertEqual(rows_of(s)[-3:], [ANN, BOB, CID])

        self.windows()
        self.addressing()
        self.highlight_and_mention()
        self.user_list()
        self.selection_and_registered()
        self.backscroll()
        self.files(program)
        self.shell_command()
        self.settings()
        self.resize(cols, rows)
        reconnected = line.lose_and_come_back(s)
        if reconnected:
            room = line.room
            room.send_line(BACK_AGAIN)
            s.wait_for(BACK_AGAIN)
            s.type("still here")
            s.send_keys("Enter")
            line.wait_recorded(b"still here\r")

        quit_by_menu(s)
        self.assertEqual(s.wait_exit(10), 0)
        self.check_env(program, form)
        self.check_messages(program)
        self.check_log(program, form, reconnected)

    # ------------------------------------------------------------------ the steps

    def layout(self, digit):
        self.s.send_keys("C-w")
        self.s.type(digit)

    def windows(self):
        s = self.s
        self.layout("3")
        s.wait_for(lambda p: shown(p.row(15)) == " その他大勢")
        r = rows_of(s)
        dump = "\n".join(r)
        # Ann and Bob take the two windows; the user's own line and Cid go to everybody
        # else's, with their handles.
        self.assertEqual(r[0], " Ann", dump)
        self.assertEqual(r[1], "　good evening", dump)
        self.assertEqual(r[7], " Bob", dump)
        self.assertEqual(r[8], "　hello there", dump)
        others = [x for x in r[15:21] if x]  # over telnet the login's lines come first
        self.assertEqual(others[-2:], ["　[USR00001:01:%s]%s" % (ME, OWN), "　" + CID], dump)
        title = s.cell(1, 2)
        self.assertTrue(title.reverse or title.bg in (7, 15), title)

        self.layout("7")
        s.wait_for(lambda p: shown(p.row(19)) == " その他大勢")
        r = rows_of(s)
        dump = "\n".join(r)
        for top, handle, text in ((1, "Ann", "good evening"), (4, "Bob", "hello there"),
                                  (7, "Cid", "hi all")):
            self.assertEqual(r[top - 1], " " + handle, dump)
            self.assertEqual(r[top], "　" + text, dump)

        self.layout("1")
        s.wait_for(lambda p: "その他大勢" not in p.screen_text() and find_row(p, CID) == 21)

    def addressing(self):
        s, line = self.s, self.line
        # Function 24: the member chooser; picking sends the address at once.
        s.send_keys("F1")
        s.wait_for("メンバ選択")
        for handle in ("皆さん", "ＡＬＬ", ME, "Ann", "Bob", "Cid"):
            self.assertIn(handle, s.screen_text())
        s.send_keys("Down", "Down", "Down", "Enter")  # 皆さん ＡＬＬ まさる Ann
        line.wait_recorded("＞Annさん\r".encode("cp932"))
        s.wait_for(gone("メンバ選択"))
        s.wait_for(lambda p: p.row(22).rstrip() == PROMPT)
        # With Ctrl held the address is only typed; the chooser starts on the last pick.
        s.send_keys("F1")
        s.wait_for("メンバ選択")
        s.send_keys("Down")
        s.send_bytes(b"\x1b[13;5u")  # Ctrl+Enter
        s.wait_for(PROMPT + "＞Bobさん", row=22)
        self.assertNotIn("＞Bobさん".encode("cp932"), line.recorded())
        s.type(" ok?")
        s.send_keys("Enter")
        line.wait_recorded("＞Bobさん ok?\r".encode("cp932"))
        s.wait_for(lambda p: p.row(22).rstrip() == PROMPT)

    def highlight_and_mention(self):
        s, room = self.s, self.line.room
        # Function 23: register Bob's handle for highlighting (the real members: まさる Ann Bob Cid).
        s.send_keys("F3")
        s.wait_for("強調表示")
        s.send_keys("Enter")
        s.wait_for("強調表示登録")
        s.send_keys("Down", "Down", "Enter")
        s.wait_for(lambda p: "強調表示登録" not in p.screen_text() and "強調表示" in p.screen_text())
        s.send_keys("Escape")
        s.wait_for(gone("強調表示"))

        room.send((MENTION + "\r\n" + BOB_AGAIN + "\r\n").encode("cp932"))  # in one burst
        s.wait_for(lambda p: find_row(p, BOB_AGAIN) == 21)
        mention, highlighted = find_row(s, MENTION), find_row(s, BOB_AGAIN)
        self.assertEqual(mention, 20, "\n".join(rows_of(s)))
        cells = s.cells()
        for col in (0, 40, 79):
            self.assertIn(cells[highlighted - 1][col].bg, GREEN, (col, cells[highlighted - 1][col]))
            self.assertIn(cells[mention - 1][col].bg, YELLOW, (col, cells[mention - 1][col]))
            self.assertIn(cells[mention - 2][col].bg, (None, 0), "the line before is plain")
        # The mention is noticed; the highlighted line right after it joins that notice.
        expected = ("chat3: Cid: %sさん、お元気ですか" % ME).encode()
        _wait(lambda: [m.group(1) for m in NOTICE.finditer(s.captured())] == [expected], 5,
              lambda: "one notice %r in %r" % (expected, NOTICE.findall(s.captured())))

    def user_list(self):
        s, line = self.s, self.line
        s.send_keys("S-F5")  # function 31
        s.wait_for("/U 2")
        s.send_keys("Enter")
        line.wait_recorded(b"/U\r")
        s.wait_for(re.compile(r"以上 +7 +名"))
        s.send_keys("S-F6")  # function 32: a member by ID
        s.wait_for("IDのみ")
        s.send_keys("Enter")  # "/SEND"
        s.wait_for("ＩＤ選択")
        s.wait_for("ABC12345 Taro")
        s.send_keys("Down", "Enter")
        s.wait_for("/SEND ABC12345", row=22)
        s.wait_for(lambda p: p.cursor() == (22, 7 + len("/SEND ABC12345 ")))
        s.type("see you")
        s.send_keys("Enter")
        line.wait_recorded(b"/SEND ABC12345 see you\r")
        s.wait_for("Taro さんへ送りました")

    def selection_and_registered(self):
        s, line = self.s, self.line
        s.send_keys("F4")  # function 26: a line of the selection file
        s.wait_for(SELECTION)
        s.send_keys("Enter")  # picking a line sends it
        line.wait_recorded(SELECTION.encode("cp932") + b"\r")
        s.wait_for(gone("ただいま戻りました"))
        s.wait_for("[USR00001:01:%s]%s" % (ME, SELECTION), row=21)
        s.wait_for(lambda p: p.row(22).rstrip() == PROMPT)

        s.type(REGISTERED)
        s.wait_for(PROMPT + REGISTERED, row=22)
        s.send_keys("F6")  # function 27: the input line becomes a registered message
        s.send_keys("C-y")
        s.wait_for(lambda p: p.row(22).rstrip() == PROMPT)
        s.send_keys("F5")  # function 28: choose it
        s.wait_for(REGISTERED)
        s.send_keys("Enter")
        s.wait_for(PROMPT + REGISTERED, row=22)
        s.send_keys("Enter")
        line.wait_recorded(REGISTERED.encode("cp932") + b"\r")
        s.wait_for(lambda p: p.row(22).rstrip() == PROMPT)

    def backscroll(self):
        s = self.s
        s.send_keys("PPage")
        s.wait_for(lambda p: p.row(15).rstrip() == SEPARATOR)
        top = s.row(1)
        s.send_keys("PPage")
        s.wait_for(lambda p: p.row(1) != top)
        # Search back for Ann's first line: the input line's text, function 20.
        s.type("good evening")
        s.send_keys("F7")
        s.wait_for(lambda p: shown(p.row(1)) == ANN)
        s.send_keys("C-y")
        s.send_keys("F8")
        s.wait_for(lambda p: p.row(15).rstrip() != SEPARATOR and p.row(22).rstrip() == PROMPT)

    def open_in_chooser(self, program, name):
        s = self.s
        s.send_keys("S-F1")  # function 14: choose a file
        s.wait_for("ドライブ切り換え")
        stem, _, ext = name.partition(".")
        entry = re.compile(r"%s +%s" % (re.escape(stem), re.escape(ext)))
        if not entry.search(s.screen_text()):  # the chooser opens where it was left
            s.send_keys("Home")
            s.send_keys("Enter")
            s.wait_for("パス名（ドライブ指定可）")
            s.type("C:" + program.replace("/", "\\"))
            s.send_keys("Enter")
            s.wait_for(entry)
        for _ in range(40):  # down to the file, one item a key
            if self.chooser_cursor_on(entry, stem):
                break
            before = s.screen_with_attrs()
            s.send_keys("Down")
            s.wait_for(lambda p: p.screen_with_attrs() != before)
        s.send_keys("Enter")

    def chooser_cursor_on(self, entry, stem):
        for row in self.s.cells():
            text = "".join(c.ch for c in row)
            if entry.search(text):
                c = row[text.index(stem)]
                return c.reverse or c.bg not in (None, 0)
        return False

    def files(self, program):
        s, line = self.s, self.line
        # A file of the user's own, viewed and sent to the room line by line.
        self.open_in_chooser(program, "NIGHT.TXT")
        s.wait_for(SENT_FILE[0], row=1)
        s.send_keys("S-F2")  # function 15: send the viewed file
        line.wait_recorded(b"".join(l.encode("cp932") + b"\r" for l in SENT_FILE), timeout=15)
        s.wait_for(gone("送信中"), timeout=15)
        s.send_keys("F8")
        s.wait_for("ドライブ切り換え")  # closing brings the chooser back
        s.send_keys("Escape")
        s.wait_for(gone("ドライブ切り換え"))

        # The day's log, viewed while the room goes on talking, followed to its end.
        [log] = day_logs(program)
        self.open_in_chooser(program, log)
        s.wait_for(lambda p: " file " in p.row(15) or p.row(15).startswith("─"))
        s.send_keys("C-k")
        s.type("e")  # function 17: to the end
        last_sent = "[USR00001:01:%s]%s" % (ME, SENT_FILE[-1])
        s.wait_for(lambda p: shown(p.row(14)) == last_sent)  # the log's last line
        self.line.room.send_line(WHILE_VIEWING)
        s.wait_for(lambda p: shown(p.row(21)) == WHILE_VIEWING)  # the live rows
        s.wait_for(lambda p: p.row(15).rstrip().endswith("新着"))
        s.wait_for(lambda p: shown(p.row(14)) == WHILE_VIEWING)  # the view follows the log
        s.send_keys("F8")
        s.wait_for("ドライブ切り換え")
        s.send_keys("Escape")
        s.wait_for(gone("ドライブ切り換え"))
        s.wait_for(lambda p: shown(p.row(21)) == WHILE_VIEWING and p.row(22).rstrip() == PROMPT)
        self.assertNotIn("新着", s.screen_text())

    def shell_command(self):
        s, line = self.s, self.line
        s.type("echo night owl")
        s.wait_for(PROMPT + "echo night owl", row=22)
        before = unclocked(s)
        sent = len(line.recorded())
        s.send_keys("S-F4")  # function 30
        s.wait_for("なにかキーを押してください:")
        text = s.screen()
        at = [i for i, r in enumerate(text) if r.startswith("C:>echo night owl")]
        self.assertEqual(len(at), 1, "\n".join(text))
        self.assertEqual(text[at[0] + 1].rstrip(), "night owl", "\n".join(text))
        s.send_keys("x")
        s.wait_for(lambda p: p.alternate_screen() and unclocked(p) == before)
        self.assertEqual(len(line.recorded()), sent, "the command was not sent")
        s.send_keys("C-y")
        s.wait_for(lambda p: p.row(22).rstrip() == PROMPT)

    def pick_menu_item(self, moves, title):
        s = self.s
        s.send_keys(*moves)
        s.send_keys("Enter")
        s.wait_for(title)

    def settings(self):
        s, room = self.s, self.line.room
        s.send_keys("S-F7")  # function 36
        s.wait_for("環境変更")
        # Items: 記録パス 選択ﾌｧｲﾙ エコー マウス ハンドル 通信速度 ログ記録 コマンド 受信ベル;
        # the menu comes back on the item chosen last.
        self.pick_menu_item(["Down"] * 7, "表示しない")  # コマンド: shown -> not shown
        s.send_keys("Up", "Enter")
        s.wait_for(gone("表示しない"))
        self.pick_menu_item(["Down"], "鳴らさない")  # 受信ベル: new speakers -> never
        s.send_keys("Up", "Up", "Enter")
        s.wait_for(gone("鳴らさない"))
        self.pick_menu_item(["Up"] * 5, "使用しない")  # マウス: off -> on
        s.send_keys("Down", "Enter")
        s.wait_for(gone("使用しない"))
        s.wait_for(gone("設定中"))
        s.send_keys("Escape")
        s.wait_for(gone("環境変更"))
        self.assertEqual(s.flag("mouse_any_flag"), "1", "the mouse is asked for")
        # Command responses are no longer shown.
        room.send_line(HIDDEN)
        room.send_line(AFTER_SETTINGS)
        s.wait_for(lambda p: find_row(p, AFTER_SETTINGS) == 21)
        self.assertNotIn("list|", s.screen_text())

    def resize(self, cols, rows):
        s = self.s
        s.type("kept")
        s.wait_for(PROMPT + "kept", row=22)
        s.resize(100, 40)
        s.wait_for(PROMPT + "kept", row=37)
        s.wait_for(lambda p: find_row(p, AFTER_SETTINGS, 36) == 36)
        self.assertIn("SHIFT", s.row(39))
        s.resize(cols, rows)
        s.wait_for(PROMPT + "kept", row=22)
        s.wait_for(lambda p: find_row(p, AFTER_SETTINGS) == 21)
        self.assertIn("SHIFT", s.row(24))
        s.send_keys("C-y")
        s.wait_for(lambda p: p.row(22).rstrip() == PROMPT)

    # ------------------------------------------------------------------ afterwards

    def check_env(self, program, form):
        with open(os.path.join(program, "CHAT.ENV"), "rb") as f:
            block = f.read()
        self.assertEqual(len(block), 512)
        # port, speed, mouse (on), commands (off), bell (never), honorific, log, auto assign,
        # colour, letters, front end
        self.assertEqual(numbers(block, 0, 11), (0, 0, 1, 0, 0, 1, 2, 1, 0, 0, 0))
        # delimiter index, time mode, echo, backlog, mentions
        self.assertEqual(numbers(block, 298, 5), (2, 3, 1, 200, 1))
        self.assertEqual(numbers(block, 437), (0,))
        dos = "C:" + program.upper().replace("/", "\\")
        self.assertEqual(text_field(block, 22).decode("cp932"), dos + "\\")
        self.assertEqual(text_field(block, 106).decode("cp932"), dos + "\\CHAT.SEL")
        self.assertEqual(text_field(block, 190), "(,) [::] ～<>".encode("cp932"))
        self.assertEqual(text_field(block, 274), b"[::]")
        self.assertEqual(block[308:437], bytes(129))
        self.assertEqual(block[439:512], bytes(73))

    def check_messages(self, program):
        with open(os.path.join(program, "CHAT.MES"), "rb") as f:
            data = f.read()
        self.assertIn(REGISTERED.encode("cp932"), data)
        self.assertEqual(data.count(REGISTERED.encode("cp932")), 1, data)

    def check_log(self, program, form, reconnected):
        [name] = day_logs(program)
        with open(os.path.join(program, name), "rb") as f:
            log = f.read()
        self.assertTrue(log.endswith(b"\r\n"), log[-80:])
        pieces = log[:-2].split(b"\r\n")
        for i, piece in enumerate(pieces):
            self.assertFalse(any(b < 0x20 or b == 0x7f for b in piece), (i, piece))
            piece.decode("cp932")  # Shift-JIS throughout
        self.assertNotIn(b"\n", b"".join(pieces))
        own = ("[USR00001:01:%s]%s" % (ME, OWN)).encode("cp932")
        shown_once = [own, ANN, BOB, CID, BOB_AGAIN, MENTION, WHILE_VIEWING, AFTER_SETTINGS]
        if reconnected:
            shown_once.append(BACK_AGAIN)
        for text in shown_once:
            data = text if isinstance(text, bytes) else text.encode("cp932")
            self.assertEqual(pieces.count(data), 1, (text, log.decode("cp932", "replace")))
        self.assertNotIn(PASSWORD.encode(), log)
        # The time records: the log opens and closes with one, each opening closed before the next.
        records = [p for p in pieces if re.fullmatch(rb"\+--\d\d:\d\d:\d\d-->|<--\d\d:\d\d:\d\d--\+", p)]
        self.assertTrue(pieces[0].startswith(b"+--") and pieces[-1].startswith(b"<--"), pieces)
        self.assertEqual([r[:3] for r in records], [b"+--", b"<--"] * (len(records) // 2), records)
        self.assertIn(HIDDEN.encode("cp932"), pieces, "command responses are logged")
        self.assertEqual(pieces.count("以上 7 名".encode("cp932")), 1)


if __name__ == "__main__":
    main()
