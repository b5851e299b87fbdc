"""Keys end to end with the shipped CHAT3.KEY: the label row, the second set with Shift, the
quit confirmation (staying and leaving) and mouse clicks on the labels."""

import os
import shutil
import tempfile
import unittest

from harness import Chat3Session, usual_env, main


def environment(use_mouse: bool) -> bytes:
    """A CHAT.ENV with quiet, log-free settings; the mouse on or off."""
    return usual_env(((4, 1 if use_mouse else 0),))  # use_mouse


def sgr(button: int, row: int, col: int, release=False) -> bytes:
    return b"\x1b[<%d;%d;%d%s" % (button, col, row, b"m" if release else b"M")


class KeysEndToEnd(unittest.TestCase):
    def start(self, use_mouse=False) -> Chat3Session:
        program_dir = tempfile.mkdtemp(prefix="chat3-keys-")
        self.addCleanup(shutil.rmtree, program_dir, True)
        with open(os.path.join(program_dir, "CHAT.ENV"), "wb") as f:
            f.write(environment(use_mouse))
        s = Chat3Session(program_dir=program_dir, args=["/F"])
        self.addCleanup(s.close)
        s.wait_for("入力＞", timeout=10, row=22)
        return s

    def test_label_row_and_shifted_set(self):
        s = self.start()
        row = s.wait_for("SHIFT", row=24) and s.row(24)
        for label in ("宛先", "名簿", "強調", "終了"):
            self.assertIn(label, row)
        # Shift+F2 (function 15, which only rings the bell with no file shown) shows the
        # second set.
        s.send_keys("S-F2")
        s.wait_for("ﾌｧｲﾙ", row=24)
        self.assertNotIn("宛先", s.row(24))
        # The next key without Shift is a key of the first set, and the first set shows again.
        s.send_keys("F10")
        s.wait_for("確　認")
        s.wait_for("宛先", row=24)
        s.send_keys("Escape")
        s.wait_for(lambda s: "確　認" not in "\n".join(s.screen()))
        self.assertIsNone(s.exit_code())

    def test_editing_keys_do_what_their_names_say(self):
        s = self.start()
        s.type("abcdef")
        s.wait_for("入力＞abcdef", row=22)
        s.send_keys("Left", "Left", "BSpace")
        s.wait_for("入力＞abcef", row=22)
        s.send_keys("DC")
        s.wait_for("入力＞abcf", row=22)
        s.send_keys("Home")
        s.type("X")
        s.wait_for("入力＞Xabcf", row=22)
        s.send_keys("Left", "Right")
        s.type("-")
        s.wait_for("入力＞X-abcf", row=22)
        s.send_keys("End")
        s.type("Y")
        s.send_keys("Tab")  # to the next stop of 8 bytes
        s.type("Z")
        s.wait_for("入力＞X-abcfY Z", row=22)
        s.send_keys("Escape")
        s.wait_for(lambda s: s.row(22).rstrip() == "入力＞")
        # Up and Down move between the two rows of the line.
        s.type("a" * 80)
        s.wait_for(lambda s: s.cursor() == (23, 14))
        s.send_keys("Up")
        s.wait_for(lambda s: s.cursor() == (22, 14))
        s.send_keys("Down")
        s.wait_for(lambda s: s.cursor() == (23, 14))
        s.send_keys("Escape")
        s.wait_for(lambda s: s.row(22).rstrip() == "入力＞")
        s.type("hello")
        s.send_keys("Enter")
        s.wait_for("[::handle]hello")
        s.wait_for(lambda s: s.row(22).rstrip() == "入力＞")
        # Page Up opens the backscroll view, Escape closes it.
        s.send_keys("PPage")
        s.wait_for("────────", row=15)
        s.send_keys("Escape")
        s.wait_for(lambda s: "────────" not in s.row(15))
        self.assertIsNone(s.exit_code())

    def test_quit_confirmation(self):
        s = self.start()
        s.send_keys("F10")
        s.wait_for("確　認")
        s.wait_for("終了しない")
        s.wait_for("終了 する")  # "_" in the option shows as a half-width blank
        s.send_keys("Enter")  # the cursor starts on "終了しない"
        s.wait_for(lambda s: "確　認" not in "\n".join(s.screen()))
        self.assertIsNone(s.exit_code())
        env_path = os.path.join(s.program_dir, "CHAT.ENV")
        os.remove(env_path)
        s.send_keys("F10")
        s.wait_for("確　認")
        s.send_keys("Down", "Enter")
        self.assertEqual(s.wait_exit(10), 0)
        self.assertTrue(os.path.exists(env_path))
        self.assertEqual(os.path.getsize(env_path), 512)

    def test_two_stroke_quit(self):
        s = self.start()
        s.send_keys("C-k")
        s.wait_for("^K", row=23)
        s.type("q")
        s.wait_for("確　認")
        self.assertNotIn("^K", s.row(23))
        s.send_keys("Escape")
        s.wait_for(lambda s: "確　認" not in "\n".join(s.screen()))
        self.assertIsNone(s.exit_code())

    def test_mouse_clicks_on_labels(self):
        s = self.start(use_mouse=True)
        s.wait_for("SHIFT", row=24)
        # Pointing at the quit label (F10, columns 73-78) lights it; a left click presses it.
        plain = s.cell(24, 75)
        s.send_bytes(sgr(35, 24, 75))
        s.wait_for(lambda s: s.cell(24, 75) != plain)
        s.send_bytes(sgr(0, 24, 75) + sgr(0, 24, 75, release=True))
        s.wait_for("確　認")
        s.send_keys("Escape")
        s.wait_for(lambda s: "確　認" not in "\n".join(s.screen()))
        # A click on "SHIFT" locks the second set; a second click releases it.
        s.send_bytes(sgr(35, 24, 3) + sgr(0, 24, 3) + sgr(0, 24, 3, release=True))
        s.wait_for("ﾌｧｲﾙ", row=24)
        s.send_bytes(sgr(0, 24, 3) + sgr(0, 24, 3, release=True))
        s.wait_for("宛先", row=24)
        self.assertIsNone(s.exit_code())


if __name__ == "__main__":
    main()
