"""The settings menu end to end, on a line chat3 owns: the log mode, the receive bell and the
line speed changed through function 36 take effect at once (the log closed and reopened with
the backlog, command responses no longer logged, a new speaker ringing, the pty at the new
speed), and CHAT.ENV holds the new values at their offsets after quitting."""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

from harness import Chat3Session, Room, day_logs, usual_env, main, quit_by_menu

HANA = "[USR00003:01:Hana]hi"
COMMAND_BEFORE = "[SYS00000:01:Host]list|USR00001 [01] ok"
TARO = "[USR00002:01:Taro]hello"
COMMAND_AFTER = "[SYS00000:01:Host]who|USR00002 [02] ok"
OWN_AFTER = "[USR00001:01:まさる]after"  # the room's broadcast of the line typed after the change
MINUTE_MARK = re.compile(rb"^<--\d\d:\d\d:\d\d-->$")
TIME = re.compile(rb"\d\d:\d\d:\d\d")


def settings_env() -> bytes:
    return usual_env((
        (2, 0),     # line_speed: as the line was set up
        (12, 2),    # log_mode: command responses are logged too
        (300, 1),   # time_mode: time records, no elapsed time
    ), texts=(
        (22, b""),  # log_dir: the current directory (the program's)
        (106, b"CHAT.SEL"),  # the shipped selection file there: no message (and bell) at start
    ))


def line_speed(link: str) -> str:
    return subprocess.run(["stty", "-F", link, "speed"], capture_output=True, text=True,
                          check=True).stdout.strip()


def gone(text):
    return lambda s: text not in s.screen_text()


class SettingsMenuEndToEnd(unittest.TestCase):
    def test_log_mode_bell_and_speed_changed_and_saved(self):
        program = tempfile.mkdtemp(prefix="chat3-settings-")
        self.addCleanup(shutil.rmtree, program, True)
        with open(os.path.join(program, "CHAT.ENV"), "wb") as f:
            f.write(settings_env())
        with Room(quiet=True) as room:
            self.assertNotEqual(line_speed(room.link), "2400")
            with Chat3Session(program_dir=program, line=room) as s:
                s.wait_for("入力＞", timeout=10, row=22)
                room.send_line(HANA)
                room.send_line(COMMAND_BEFORE)
                s.wait_for(COMMAND_BEFORE)
                self.assertEqual(s.flag("window_bell_flag"), "0", "bell_mode 0 rings for nobody")

                self.change_settings(s)

                room.send_line(TARO)
                room.send_line(COMMAND_AFTER)
                s.wait_for(COMMAND_AFTER)
                s.wait_for(lambda p: p.flag("window_bell_flag") == "1")  # Taro is new: it rings
                s.type("after")
                s.send_keys("Enter")
                room.wait_recorded(b"after\r")
                s.wait_for(OWN_AFTER)
                quit_by_menu(s)
                self.assertEqual(s.wait_exit(10), 0)
            # The line keeps the speed of its last opening, as a UART keeps its divisor.
            self.assertEqual(line_speed(room.link), "2400")

        with open(os.path.join(program, "CHAT.ENV"), "rb") as f:
            saved = f.read()
        expected = bytearray(settings_env())
        for offset, value in ((2, 2400), (8, 2), (12, 1)):
            struct.pack_into("<H", expected, offset, value)
        struct.pack_into("<HH", expected, 274, 4, 0)  # current_pattern "[::]", set at start
        expected[278:282] = b"[::]"
        self.assertEqual(saved, bytes(expected))

        names = day_logs(program)
        self.assertEqual(len(names), 1, names)
        with open(os.path.join(program, names[0]), "rb") as f:
            lines = [l for l in f.read().split(b"\r\n") if not MINUTE_MARK.match(l)]
        self.assertEqual([TIME.sub(b"T", l) for l in lines], [
            b"+--T-->",
            HANA.encode("cp932"), COMMAND_BEFORE.encode("cp932"),
            b"<--T--+",  # "メッセージのみ" closes the log ...
            b"+--back log-->", HANA.encode("cp932"), COMMAND_BEFORE.encode("cp932"),
            b"+--T-->",  # ... and opens it again, the backscroll copied in first
            TARO.encode("cp932"),  # a command response is no longer logged
            OWN_AFTER.encode("cp932"),
            b"<--T--+",
            b"",
        ])

    def change_settings(self, s):
        s.send_keys("S-F7")  # function 36 in the shipped keys
        s.wait_for("環境変更")
        # 受信ベル, the last item: "新人は鳴らす".
        s.send_keys(*["Down"] * 8, "Enter")
        s.wait_for("新人は鳴らす")
        s.send_keys("Down", "Down", "Enter")
        s.wait_for(gone("新人は鳴らす"))
        # ログ記録, two items up: "メッセージのみ", then yes to copying the backscroll.
        s.send_keys("Up", "Up", "Enter")
        s.wait_for("メッセージ記録")
        s.send_keys("Up", "Enter")
        s.wait_for("バックログを記録しますか")
        s.send_keys("Enter")
        s.wait_for(gone("バックログを記録しますか"))
        s.wait_for("環境変更")
        # 通信速度, one item up: ２４００.
        s.send_keys("Up", "Enter")
        s.wait_for("通信速度(PORT1)")
        s.send_keys("Down", "Down", "Enter")
        s.wait_for(gone("通信速度(PORT1)"))
        s.wait_for(gone("設定中"))
        s.send_keys("Escape")
        s.wait_for(gone("環境変更"))


if __name__ == "__main__":
    main()
