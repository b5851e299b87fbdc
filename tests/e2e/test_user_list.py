"""The user list against the simulated room: "/U" from function 31 (Shift+F5) fills the
member chooser with the room's members, and function 32 (Shift+F6) starts a "/SEND" line
for a member chosen by ID, which the user completes and sends."""

import re
import unittest

from harness import Chat3Session, Room, main, quit_by_menu

# Everybody the room lists on "/U": the user first, then the members present.
LISTED = ["まさる", "Taro", "ケン君", "ﾐﾕｷ", "ゆうこさん", "ひろし様"]
# 27 bytes in the room; the member list holds its first 20.
LONG_HANDLE = "SuperLongHandle_Over"


class UserList(unittest.TestCase):
    def ask_for_the_list(self, s, room):
        s.send_keys("S-F5")
        s.wait_for("/U 2")
        s.send_keys("Enter")  # "/U", the first option
        room.wait_recorded(b"/U\r")
        # The room's answer has come in when its closing line shows.
        s.wait_for(re.compile(r"以上 +7 +名"))

    def test_the_list_fills_the_member_chooser(self):
        with Room(quiet=True) as room, Chat3Session(line=room) as s:
            s.wait_for("入力＞", timeout=10, row=22)
            self.ask_for_the_list(s, room)
            s.send_keys("F1")  # the member chooser
            s.wait_for("メンバ選択")
            shown = s.screen_text()
            for handle in LISTED + ["皆さん", "ＡＬＬ", LONG_HANDLE]:
                self.assertIn(handle, shown, shown)
            self.assertNotIn("SuperLongHandle_Over20", shown)
            self.assertNotIn("ぴーちゃん", shown)  # not in the room yet
            s.send_keys("Escape")
            s.wait_for(lambda p: "メンバ選択" not in p.screen_text())
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)

    def test_a_member_chosen_by_id_gets_a_send_line(self):
        with Room(quiet=True) as room, Chat3Session(line=room) as s:
            s.wait_for("入力＞", timeout=10, row=22)
            self.ask_for_the_list(s, room)
            s.send_keys("S-F6")
            s.wait_for("IDのみ")
            s.send_keys("Enter")  # "/SEND"
            s.wait_for("ＩＤ選択")
            s.wait_for("ABC12345 Taro")
            s.send_keys("Down")   # the cursor starts on the first item, the user
            s.send_keys("Enter")
            s.wait_for("/SEND ABC12345", row=22)
            # The cursor after the blank that follows the ID (the prompt takes columns 1-6).
            s.wait_for(lambda p: p.cursor() == (22, 7 + len("/SEND ABC12345 ")))
            s.type("hello")
            s.send_keys("Enter")
            room.wait_recorded(b"/SEND ABC12345 hello\r")
            s.wait_for("Taro さんへ送りました")
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(10), 0)


if __name__ == "__main__":
    main()
