"""The service closing the connection, then the connection made again: through the settings
menu's line item, through Ctrl+K R (function 47), and by itself with CHAT_RECONNECT=1. Each
time the room sees a new connection, and its lines show again."""

import re
import unittest

from harness import Chat3Session, NetRoom, _wait, main, quiet_program, quit_by_menu

LOST = "回線が切断されました"
PROMPT = "入力＞"


def offline(s):
    return s.row(24).rstrip().endswith("断")


def connections(room):
    return len(re.findall(r"chatroom: connection \d+ taken", room.stderr()))


def by_menu(s):
    s.send_keys("S-F7")  # function 36: the settings menu
    s.wait_for("環境変更")
    s.send_keys(*["Down"] * 5, "Enter")  # 通信速度
    s.wait_for("通信速度(PORT1)")
    s.send_keys("Enter")  # 親ソフトで設定
    s.wait_for(lambda s: "通信速度(PORT1)" not in s.screen_text())
    s.send_keys("Escape")
    s.wait_for(lambda s: "環境変更" not in s.screen_text())


def by_function(s):
    s.send_keys("C-k")
    s.wait_for("^K", row=23)
    s.type("r")
    s.wait_for("回線を再接続しました")


def by_itself(s):
    pass  # the first automatic try comes a second after the loss


class Reconnect(unittest.TestCase):
    def lose_and_make_again(self, reconnect, env=None):
        program = quiet_program(self)
        with NetRoom() as room, Chat3Session(program_dir=program, line=room, env=env) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            for n in (1, 2):
                _wait(lambda: connections(room) == n or None, 5, lambda: room.stderr())
                room.send_line("[ABC12345:01:Taro]line %d from the room" % n)
                s.wait_for("line %d from the room" % n)
                self.assertFalse(offline(s))
                room.send(b"@@drop\n")  # the service closes the connection, and listens on
                s.wait_for(LOST)
                s.wait_for(offline)
                reconnect(s)
                s.wait_for(lambda s: not offline(s), timeout=10)
            _wait(lambda: connections(room) == 3 or None, 5, lambda: room.stderr())
            room.send_line("[ABC12345:01:Taro]line 3 from the room")
            s.wait_for("line 3 from the room")
            s.type("still here")
            s.send_keys("Enter")
            room.wait_recorded(b"still here\r")
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)

    def test_the_settings_menu_makes_the_connection_again(self):
        self.lose_and_make_again(by_menu)

    def test_the_reconnect_function_makes_the_connection_again(self):
        self.lose_and_make_again(by_function)

    def test_chat_reconnect_makes_the_connection_again_by_itself(self):
        self.lose_and_make_again(by_itself, env={"CHAT_RECONNECT": "1"})


if __name__ == "__main__":
    main()
