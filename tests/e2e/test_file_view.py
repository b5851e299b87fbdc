"""The file view end to end: the help over the upper rows with its yellow edge, scrolled,
searched, copied from and closed; a UTF-8 and a Shift-JIS file picked with the file chooser,
which comes back each time the view closes, showing the same text; a file
sent to the simulated room line by line; and a shell command run from the input line with the
chat screen back as it was afterwards."""

import os
import re
import shutil
import tempfile
import unittest

from harness import Chat3Session, Room, usual_env, main, quit_by_menu

YELLOW = (3, 11)
JAPANESE = ["日本語のファイル表示", "二行目：かな、カナ、漢字"]


def chat_env() -> bytes:
    return usual_env()  # time_mode 0: no elapsed time on row 1


class FileViewEndToEnd(unittest.TestCase):
    def program_dir(self, help_bytes=None):
        """A program directory with CHAT.ENV, and CHAT3.HLP when given (else the shipped one)."""
        d = tempfile.mkdtemp(prefix="chat3-view-")
        self.addCleanup(shutil.rmtree, d, True)
        with open(os.path.join(d, "CHAT.ENV"), "wb") as f:
            f.write(chat_env())
        if help_bytes is not None:
            with open(os.path.join(d, "CHAT3.HLP"), "wb") as f:
                f.write(help_bytes)
        return d

    def start(self, room, help_bytes=None):
        s = Chat3Session(program_dir=self.program_dir(help_bytes), line=room)
        self.addCleanup(s.close)
        s.wait_for("入力＞", timeout=10, row=22)
        return s

    def quit(self, s):
        quit_by_menu(s)
        self.assertEqual(s.wait_exit(10), 0)

    def test_help_scrolled_searched_copied_and_closed(self):
        with Room(quiet=True) as room:
            s = self.start(room)
            s.send_keys("S-F3")
            s.wait_for("chat3 ヘルプ", row=1)
            edge = s.row(15)
            self.assertIn(" file ", edge)
            self.assertEqual(edge.index(" file "), 36, edge)
            self.assertIn(s.cell(15, 1).fg, YELLOW)
            self.assertIn(s.cell(15, 38).fg, YELLOW)
            s.send_keys("NPage")
            s.wait_for(re.compile(r"^={20}"), row=1)
            s.type("表示領域の分け方")
            s.send_keys("F7")
            s.wait_for(re.compile(r"^ +4\. .*6\. 表示領域の分け方"), row=1)  # the contents
            s.send_keys("F7")  # again: from the line after the top one
            s.wait_for(re.compile(r"^【6\. 表示領域の分け方】"), row=1)
            s.send_keys("C-y")  # the search text off the input line
            s.wait_for(lambda p: p.row(22).rstrip() == "入力＞")
            s.send_keys("IC")  # Insert: the top line into the input line
            s.wait_for("入力＞【6. 表示領域の分け方】", row=22)
            s.send_keys("Escape")  # with a view open, Escape closes it
            s.wait_for(lambda p: " file " not in p.row(15))
            self.assertNotIn("ヘルプ", s.screen_text())
            self.assertIn("【6. 表示領域の分け方】", s.row(22), "the input line kept its text")
            self.quit(s)

    def test_help_over_the_rows_of_a_taller_terminal(self):
        with Room(quiet=True) as room:
            s = Chat3Session(program_dir=self.program_dir(), line=room, size=(100, 40))
            self.addCleanup(s.close)
            s.wait_for("入力＞", timeout=10, row=37)
            s.send_keys("S-F3")
            s.wait_for("chat3 ヘルプ", row=1)
            edge = s.row(30)  # 36 rows of area: 29 of view, the edge, 6 live rows
            self.assertEqual(edge.index(" file "), 36, edge)
            self.assertIn(s.cell(30, 1).fg, YELLOW)
            self.assertNotEqual(s.row(29).strip(), "")
            top, line_29 = s.row(1), s.row(29)
            s.send_keys("NPage")  # one line forward: each row moves up one
            s.wait_for(lambda p: p.row(28) == line_29)
            self.assertNotEqual(s.row(1), top)
            s.send_keys("Escape")
            s.wait_for(lambda p: " file " not in p.row(30))
            self.quit(s)

    def test_files_from_the_chooser_utf8_and_shift_jis_alike(self):
        files = tempfile.mkdtemp(prefix="chat3-files-")
        self.addCleanup(shutil.rmtree, files, True)
        text = "".join(l + "\r\n" for l in JAPANESE)
        # The same Japanese lines; the third says which file is shown.
        for name, encoding in (("SJIS.TXT", "cp932"), ("UTF8.TXT", "utf-8")):
            with open(os.path.join(files, name), "wb") as f:
                f.write((text + name + "\r\n").encode(encoding))
        with Room(quiet=True) as room:
            s = self.start(room)
            s.send_keys("S-F1")
            s.wait_for("ドライブ切り換え")
            s.send_keys("Enter")  # the drive item asks for a place
            s.wait_for("パス名（ドライブ指定可）")
            s.type("C:" + files.replace("/", "\\"))
            s.send_keys("Enter")
            s.wait_for("SJIS TXT")
            s.send_keys("Down", "Down", "Down", "Enter")  # after the drive item, "." and ".."
            s.wait_for("SJIS.TXT", row=3)
            shown = [[s.row(1).rstrip(), s.row(2).rstrip()]]
            s.send_keys("F8")  # closing brings the chooser back
            s.wait_for("UTF8 TXT")
            s.send_keys("Down", "Enter")
            s.wait_for("UTF8.TXT", row=3)
            shown.append([s.row(1).rstrip(), s.row(2).rstrip()])
            self.assertEqual(shown, [JAPANESE, JAPANESE])
            s.send_keys("F8")
            s.wait_for("UTF8 TXT")
            s.send_keys("Escape")  # cancelling the chooser leaves the view
            s.wait_for(lambda p: " file " not in p.row(15) and "UTF8 TXT" not in p.screen_text())
            self.assertNotIn(JAPANESE[0], s.screen_text())
            self.quit(s)

    def test_file_sent_to_the_room_line_by_line(self):
        lines = ["first line", "", "三行目です"]
        with Room(quiet=True) as room:
            s = self.start(room, "".join(l + "\r\n" for l in lines).encode("cp932"))
            s.send_keys("S-F3")
            s.wait_for("first line", row=1)
            s.send_keys("S-F2")
            expected = b"first line\r \r" + lines[2].encode("cp932") + b"\r"
            room.wait_recorded(expected, timeout=15)
            # Each line waited for the room's answer; the status box is gone at the end.
            s.wait_for(lambda p: "送信中" not in p.screen_text(), timeout=15)
            self.assertEqual(room.recorded(), expected)
            self.assertEqual(s.row(1).rstrip(), "first line", "the view did not move")
            self.quit(s)

    def test_shell_command_and_the_screen_back(self):
        with Room(quiet=True) as room:
            s = self.start(room)
            s.type("echo hello")
            s.wait_for("入力＞echo hello", row=22)
            before = s.screen()
            s.send_keys("S-F4")
            s.wait_for("なにかキーを押してください:")
            text = s.screen()
            self.assertFalse(s.alternate_screen())
            prompt = [i for i, r in enumerate(text) if r.startswith("C:>echo hello")]
            self.assertEqual(len(prompt), 1, "\n".join(text))
            self.assertEqual(text[prompt[0] + 1].rstrip(), "hello", "\n".join(text))
            s.send_keys("x")
            s.wait_for(lambda p: p.alternate_screen() and p.screen() == before, timeout=5)
            self.assertEqual(room.recorded(), b"", "the command was not sent")
            self.quit(s)


if __name__ == "__main__":
    main()
