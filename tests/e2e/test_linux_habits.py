"""What a Linux terminal user tries first: an 80 x 24 terminal, --help, -h and --version, and
a port that cannot be opened (a missing device, a file without permission) saying why."""
import grp
import os
import re
import shutil
import tempfile
import unittest

from harness import Chat3Session, Room, usual_env, main, quit_by_menu

HANDLE = "まさる"
TEXT = "こんにちは、みなさん"
PORT_FAILED = "通信ポート１がオープンできません"
SIGN = "断"


def chat_env() -> bytes:
    return usual_env((
        (10, 0),    # add_honorific: off
        (306, 0),   # highlight_mentions: off
    ))


def temporary_directory(test, prefix):
    d = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, d, ignore_errors=True)
    return d


def program_with_env(test):
    program = temporary_directory(test, "chat3-linux-")
    with open(os.path.join(program, "CHAT.ENV"), "wb") as f:
        f.write(chat_env())
    return program


def sign_shown(s) -> bool:
    return s.row(24).rstrip().endswith(SIGN)


class TwentyFourRows(unittest.TestCase):
    def test_start_type_and_receive_at_80_by_24(self):
        with Room(quiet=True) as room, \
                Chat3Session(program_dir=program_with_env(self), line=room, size=(80, 24)) as s:
            self.assertEqual(s.flag("pane_height"), "24")
            s.wait_for("入力＞", timeout=10, row=22)
            s.wait_for("SHIFT", row=24)
            self.assertNotIn("広げてください", s.screen_text())
            self.assertFalse(sign_shown(s), s.row(24))
            s.type(TEXT)
            s.wait_for(TEXT, row=22)
            s.send_keys("Enter")
            room.wait_recorded(TEXT.encode("cp932") + b"\r")
            room.send_line("[USR00002:01:Taro]hello from the room")
            s.wait_for(re.compile(r"Taro.*hello from the room"))
            s.wait_for("SHIFT", row=24)  # the label row is still where it was
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)

    def test_below_24_rows_the_request_to_enlarge_stays(self):
        with Chat3Session(args=["/F"], size=(80, 23)) as s:
            s.wait_for("80x24 以上に広げてください", timeout=10)
            s.resize(80, 24)
            s.wait_for("SHIFT", timeout=10, row=24)


class HelpAndVersion(unittest.TestCase):
    def test_help_words_and_version_exit_0(self):
        for word in ("--help", "-h"):
            # Taller than the usage lines and the lists together, so that all of it shows.
            with self.subTest(word=word), Chat3Session(args=[word], size=(80, 40)) as s:
                self.assertEqual(s.wait_exit(), 0)
                text = s.screen_text()
                self.assertIn("/I n　　　　　初期化 n はポート番号 1～2", text)
                for name in ("CHAT_PORT1", "CHAT3.KEY", "CHAT.ENV", "HANDLE.TXT"):
                    self.assertIn(name, text)
                self.assertFalse(s.alternate_screen())
                self.assertNotIn("CHAT.ENV", os.listdir(s.program_dir))
        with Chat3Session(args=["--version"]) as s:
            self.assertEqual(s.wait_exit(), 0)
            s.wait_for(re.compile(r"^chat3 \d+\.\d+\.\d+$", re.M))

    def test_other_double_dash_words_are_bad_options(self):
        with Chat3Session(args=["--verbose"]) as s:
            self.assertEqual(s.wait_exit(), 1)
            s.wait_for("--VERBOSE：パラメータが異常です。")


class WhyThePortFailed(unittest.TestCase):
    def run_with_port(self, port, reason, **session):
        """chat3 with CHAT_PORT1 = port: the port's message, then the reason; the sign on the
        label row; the reason on standard error once the screen is given back."""
        with Chat3Session(program_dir=program_with_env(self), env={"CHAT_PORT1": port}, **session) as s:
            s.wait_for(PORT_FAILED, timeout=10)
            s.wait_for(reason, timeout=5)
            s.wait_for(sign_shown)
            s.wait_for("入力＞", row=22)
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)
            self.assertFalse(s.alternate_screen())
            # Standard error's line, wrapped by the terminal where it is wider than a row.
            said = "chat3: " + port + reason
            s.wait_for(lambda s: said in "".join(s.screen()))
            self.assertNotIn(said + "（", "".join(s.screen()), "the reason is the whole line")

    def test_a_missing_device(self):
        missing = os.path.join(temporary_directory(self, "chat3-nodev-"), "ttyUSB9")
        self.run_with_port(missing, " という装置がありません")

    def test_a_port_the_user_may_not_read(self):
        port_dir = temporary_directory(self, "chat3-noperm-")
        port = os.path.join(port_dir, "ttyS9")
        with open(port, "w"):
            pass
        os.chmod(port, 0)  # not even its owner may read it
        os.chmod(port_dir, 0o755)
        session = {}
        if os.geteuid() == 0:
            # Root may open anything: chat3 runs as nobody.
            if not os.path.exists("/usr/bin/setpriv"):
                self.skipTest("running as root without setpriv: no user without rights to run chat3 as")
            session["run_as"] = "nobody"
        # No group may use it: joining the file's group would not help, so none is named.
        self.run_with_port(port, " を使う権限がありません", **session)

    def test_a_port_its_group_may_use(self):
        if os.geteuid() != 0 or not os.path.exists("/usr/bin/setpriv"):
            self.skipTest("needs root and setpriv: chat3 runs as nobody beside a group's device")
        port_dir = temporary_directory(self, "chat3-grp-")  # so the wrap of its line falls on no blank
        port = os.path.join(port_dir, "ttyS9")
        with open(port, "w"):
            pass
        group = grp.getgrnam("dialout") if "dialout" in [g.gr_name for g in grp.getgrall()] else None
        if group is None:
            self.skipTest("no dialout group")
        os.chown(port, 0, group.gr_gid)
        os.chmod(port, 0o660)
        os.chmod(port_dir, 0o755)
        self.run_with_port(port, " を使う権限がありません（グループ dialout に入ってください）", run_as="nobody")


class LineGoneAway(unittest.TestCase):
    def test_the_sign_shows_once_the_line_went_away(self):
        room = Room(quiet=True)
        self.addCleanup(lambda: room.process.poll() is None and room.close())
        with Chat3Session(program_dir=program_with_env(self), line=room, size=(80, 24)) as s:
            s.wait_for("入力＞", row=22, timeout=10)
            self.assertFalse(sign_shown(s))
            room.close()
            s.wait_for("回線が切断されました")
            s.wait_for(sign_shown)
            self.assertIsNone(s.exit_code())


if __name__ == "__main__":
    main()
