"""Start-up and exit of the real binary: the usage text, fatal errors, CHAT.ENV after a signal."""
import os
import signal
import struct
import tempfile
import unittest

from harness import Chat3Session, main

USAGE = [
    "/I n　　　　　初期化 n はポート番号 1～2",
    "/E ﾊﾟｽ名　　　環境ファイル(CHAT.ENV)パス指定",
    "/C　　　　　　カラー表示切り換え",
    "/M　　　　　　モノクロ表示切り換え",
    "/K1 　　　　　ＦＥＰコントロール可",
    "/K0 　　　　　同・抑止",
    "/A1 　　　　　A～T でウインド項目選択可",
    "/A0 　　　　　同・抑止",
    "/T3 　　　　　経過時間表示、時刻記録",
    "/T2 　　　　　経過時間表示",
    "/T1 　　　　　時刻記録",
    "/T0 　　　　　どちらもしない",
    "/B0 　　　　　バックログ行数(最大799)",
]
TITLE = "おしゃべりしましょ"
BAD = "：パラメータが異常です。"


def numbers(block, offset, count=1):
    return struct.unpack_from("<%dH" % count, block, offset)


def text_field(block, offset):
    length, start = numbers(block, offset, 2)
    return block[offset + 4 + start:offset + 4 + start + length]


class Startup(unittest.TestCase):
    def files(self, s):
        return sorted(os.listdir(s.program_dir))

    def test_usage_text_and_nothing_else(self):
        with Chat3Session(args=["/?"]) as s:
            before = self.files(s)
            self.assertEqual(s.wait_exit(), 0)
            screen = s.screen()
            first = next(i for i, row in enumerate(screen) if row.startswith("/I n"))
            self.assertEqual([row.rstrip() for row in screen[first:first + 13]], USAGE)
            self.assertFalse(s.alternate_screen())
            self.assertNotIn(TITLE, s.screen_text())
            self.assertEqual(self.files(s), before)
            self.assertNotIn("CHAT.ENV", before)

    def test_a_bad_option_ends_with_exit_code_1(self):
        with Chat3Session(args=["/B800"]) as s:
            self.assertEqual(s.wait_exit(), 1)
            s.wait_for("/B800" + BAD)
            self.assertNotIn(TITLE, s.screen_text())
            self.assertNotIn("CHAT.ENV", self.files(s))

    def test_no_key_file_ends_with_exit_code_1_and_saves_nothing(self):
        with Chat3Session(args=["/F", "/I2"], data_files=[]) as s:
            self.assertEqual(s.wait_exit(), 1)
            s.wait_for("キー定義ファイルが有りません。")
            self.assertFalse(s.alternate_screen())
            self.assertNotIn("CHAT.ENV", self.files(s))

    def check_reset_block(self, path):
        with open(path, "rb") as f:
            block = f.read()
        self.assertEqual(len(block), 512)
        self.assertEqual(numbers(block, 0, 11), (1, 0, 0, 1, 2, 1, 2, 1, 0, 0, 0))
        self.assertEqual(numbers(block, 298, 5), (2, 3, 1, 200, 1))
        self.assertEqual(text_field(block, 190), "(,) [::] ～<>".encode("cp932"))
        self.assertEqual(text_field(block, 274), b"[::]")
        self.assertEqual(block[308:437], bytes(129))
        self.assertEqual(block[439:512], bytes(73))
        return block

    def test_offline_reset_run_saves_the_defaults_after_sigterm(self):
        empty = tempfile.mkdtemp(prefix="chat3-empty-")
        with Chat3Session(args=["/F", "/I2"], cwd=empty) as s:
            s.wait_for(TITLE)
            s.wait_for("backscroll = 200", row=21)
            s.wait_for("入力＞", row=22)
            self.assertNotIn("CHAT.ENV", self.files(s))  # written at the exit only
            s.kill(signal.SIGTERM)
            self.assertEqual(s.wait_exit(), 0)
            block = self.check_reset_block(os.path.join(s.program_dir, "CHAT.ENV"))
            program = s.program_dir.upper().replace("/", "\\")
            self.assertEqual(text_field(block, 22).decode("cp932"), "C:" + program + "\\")
            self.assertEqual(text_field(block, 106).decode("cp932"), "C:" + program + "\\CHAT.SEL")
        self.assertEqual(os.listdir(empty), [])

    def test_option_e_puts_chat_env_elsewhere(self):
        elsewhere = tempfile.mkdtemp(prefix="chat3-env-")
        dos = "c:" + elsewhere.replace("/", "\\")
        with Chat3Session(args=["/F", "/I2", "/E", dos]) as s:
            s.wait_for("backscroll = 200", row=21)
            s.kill(signal.SIGHUP)
            self.assertEqual(s.wait_exit(), 0)
            self.check_reset_block(os.path.join(elsewhere, "CHAT.ENV"))
            self.assertNotIn("CHAT.ENV", self.files(s))

    def test_arguments_reach_the_settings_in_shift_jis(self):
        # One argument with a blank in it, and full-width brackets from a UTF-8 locale.
        with Chat3Session(args=["/F", "/I1", "/H", "【】 [::]"]) as s:
            s.wait_for("backscroll = 200", row=21)
            s.kill(signal.SIGTERM)
            self.assertEqual(s.wait_exit(), 0)
            with open(os.path.join(s.program_dir, "CHAT.ENV"), "rb") as f:
                block = f.read()
            self.assertEqual(text_field(block, 190), "(,) [::] ～<> 【】 [::]".encode("cp932"))
            self.assertEqual(numbers(block, 0), (0,))


if __name__ == "__main__":
    main()
