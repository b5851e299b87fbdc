"""Member windows end to end: three members talk in the simulated room; the three-window key
gives two of them windows of their own (handle in the title, lines without it) and leaves the
third in "その他大勢 " with its handle; the five-window key gives the third its window with
its earlier lines; the backscroll view takes the single display area and closing it brings
the five windows back. At 100 x 40 the layouts share rows 1 to 36 above the input line."""

import os
import shutil
import tempfile
import unittest

from harness import Chat3Session, Room, usual_env, main, quit_by_menu

ANN = "[USR00001:01:Ann]good evening"
BOB = "[USR00002:01:Bob]hello there"
CID = "[USR00003:01:Cid]hi all"
CID_AGAIN = "[USR00003:01:Cid]anyone here?"


def chat_env() -> bytes:
    # auto_assign 1: new speakers take a window by themselves; time_mode 0: no records
    return usual_env((
        (10, 0),    # add_honorific: off
        (306, 0),   # highlight_mentions: off
    ), texts=(
        (22, b""),
    ))


def shown(row):
    """A row as the user reads it: a terminal that draws "●" one column wide gets a blank
    after it, so that the text stays in its columns."""
    return row.rstrip().replace("● ", "●")


def row_is(n, text):
    return lambda s: shown(s.row(n)) == text


class WindowsEndToEnd(unittest.TestCase):
    def test_layouts_follow_the_room(self):
        with Room(quiet=True) as room:
            program = tempfile.mkdtemp(prefix="chat3-windows-")
            try:
                with open(os.path.join(program, "CHAT.ENV"), "wb") as f:
                    f.write(chat_env())
                with Chat3Session(program_dir=program, line=room) as s:
                    self.run_room(s, room)
                    quit_by_menu(s)
                    self.assertEqual(s.wait_exit(10), 0)
            finally:
                shutil.rmtree(program, ignore_errors=True)

    def layout_key(self, s, digit):
        s.send_keys("C-w")
        s.type(digit)

    def run_room(self, s, room):
        s.wait_for("入力＞", timeout=10, row=22)
        for text in (ANN, BOB, CID):
            room.send_line(text)
            s.wait_for(text)

        self.layout_key(s, "3")
        s.wait_for(row_is(15, " その他大勢"))
        rows = s.screen()
        dump = "\n".join(rows)
        self.assertEqual(rows[0].rstrip(), " Ann", dump)
        self.assertEqual(rows[1].rstrip(), "　good evening", dump)
        self.assertEqual(rows[7].rstrip(), " Bob", dump)
        self.assertEqual(rows[8].rstrip(), "　hello there", dump)
        self.assertEqual(rows[15].rstrip(), "　" + CID, "the third has no window of its own\n" + dump)
        title = s.cell(1, 2)
        self.assertTrue(title.reverse or title.bg in (7, 15), title)

        # A new line from the third member: in the window for everybody else, marked.
        room.send_line(CID_AGAIN)
        s.wait_for(row_is(17, "●" + CID_AGAIN))
        self.assertIn(s.cell(17, 1).fg, (2, 10), "the marker is green")
        self.assertEqual(shown(s.row(16)), "　" + CID)

        self.layout_key(s, "5")
        s.wait_for(row_is(9, " Cid"))
        rows = s.screen()
        dump = "\n".join(rows)
        self.assertEqual(rows[9].rstrip(), "　hi all", dump)
        self.assertEqual(rows[10].rstrip(), "　anyone here?", "earlier lines, without the handle\n" + dump)
        self.assertEqual(rows[0].rstrip(), " Ann", dump)
        self.assertEqual(rows[16].rstrip(), " その他大勢", dump)

        # PageUp opens the backscroll view over the single display area; F8 closes it.
        s.send_keys("PPage")
        s.wait_for(lambda p: "その他大勢" not in p.screen_text())
        self.assertNotEqual(s.row(9).rstrip(), " Cid")
        s.send_keys("F8")
        s.wait_for(row_is(17, " その他大勢"))
        rows = s.screen()
        dump = "\n".join(rows)
        self.assertEqual(rows[0].rstrip(), " Ann", dump)
        self.assertEqual(rows[4].rstrip(), " Bob", dump)
        self.assertEqual(rows[8].rstrip(), " Cid", dump)
        self.assertEqual(rows[10].rstrip(), "　anyone here?", dump)


    def test_a_taller_terminal_gives_the_windows_rows_1_to_36(self):
        with Room(quiet=True) as room:
            program = tempfile.mkdtemp(prefix="chat3-windows-tall-")
            try:
                with open(os.path.join(program, "CHAT.ENV"), "wb") as f:
                    f.write(chat_env())
                with Chat3Session(program_dir=program, line=room, size=(100, 40)) as s:
                    self.run_tall_room(s, room)
                    quit_by_menu(s)
                    self.assertEqual(s.wait_exit(10), 0)
            finally:
                shutil.rmtree(program, ignore_errors=True)

    def run_tall_room(self, s, room):
        s.wait_for("入力＞", timeout=10, row=37)
        for text in (ANN, BOB, CID):
            room.send_line(text)
            s.wait_for(text)

        # Three windows of 12 rows each.
        self.layout_key(s, "3")
        s.wait_for(row_is(25, " その他大勢"))
        rows = s.screen()
        dump = "\n".join(rows)
        self.assertEqual(rows[0].rstrip(), " Ann", dump)
        self.assertEqual(rows[1].rstrip(), "　good evening", dump)
        self.assertEqual(rows[12].rstrip(), " Bob", dump)
        self.assertEqual(rows[13].rstrip(), "　hello there", dump)
        self.assertEqual(rows[25].rstrip(), "　" + CID, dump)
        self.assertIn("入力＞", rows[36], "the input line below the area\n" + dump)

        # Seven windows of 5 rows, the last one of 6 ending on row 36.
        self.layout_key(s, "7")
        s.wait_for(row_is(31, " その他大勢"))
        rows = s.screen()
        dump = "\n".join(rows)
        for title, handle, text in ((1, "Ann", "good evening"), (6, "Bob", "hello there"), (11, "Cid", "hi all")):
            self.assertEqual(rows[title - 1].rstrip(), " " + handle, dump)
            self.assertEqual(rows[title].rstrip(), "　" + text, dump)
        for n, name in ((4, "Dan"), (5, "Eve"), (6, "Fay")):
            room.send_line(f"[USR0000{n}:01:{name}]I am {name}")
        title_of = {4: 16, 5: 21, 6: 26}
        for n, name in ((4, "Dan"), (5, "Eve"), (6, "Fay")):
            s.wait_for(row_is(title_of[n], " " + name))
        # The seventh speaker and on have no window of their own: everybody else's scrolls.
        gus = [f"[USR00007:01:Gus]line {i}" for i in range(1, 9)]
        for text in gus:
            room.send_line(text)
        s.wait_for(row_is(36, "●" + gus[-1]))
        rows = s.screen()
        dump = "\n".join(rows)
        for r in range(32, 36):
            self.assertEqual(shown(rows[r - 1]), "　" + gus[r - 29], f"row {r}\n" + dump)
        self.assertEqual(rows[30].rstrip(), " その他大勢", dump)
        self.assertEqual(shown(rows[26]), "　I am Fay", dump)
        self.assertIn("入力＞", rows[36], "the input line is not scrolled\n" + dump)


if __name__ == "__main__":
    main()
