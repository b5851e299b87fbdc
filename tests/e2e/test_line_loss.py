"""The room's end of the line goes away under a running chat3: the user is told, and a line
typed afterwards stays in the input line."""
import unittest

from harness import Chat3Session, Room, main

TOLD = "回線が切断されました"


def told(s) -> bool:
    return TOLD in s.screen_text()


class LineLoss(unittest.TestCase):
    def test_the_user_is_told_and_the_typed_line_stays(self):
        room = Room(quiet=True)
        self.addCleanup(lambda: room.process.poll() is None and room.close())  # closes once
        s = Chat3Session(line=room, args=["/I1"])
        self.addCleanup(s.close)
        s.wait_for("入力＞", row=22, timeout=10)
        s.wait_for(lambda s: not told(s) and "環境を初期化しました" not in s.screen_text())
        room.close()  # the pty behind the link is gone
        s.wait_for(told)
        s.wait_for(lambda s: not told(s))  # the message box goes by itself
        s.type("hi")
        s.wait_for("入力＞hi", row=22)
        s.send_keys("Enter")
        s.wait_for(told)
        s.wait_for(lambda s: not told(s))
        self.assertTrue(s.row(22).startswith("入力＞hi"), s.row(22))
        self.assertIsNone(s.exit_code())


if __name__ == "__main__":
    main()
