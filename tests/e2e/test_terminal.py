"""chat3 on a real terminal: the title on the alternate screen, and the terminal given back."""
import re
import signal
import unittest

from harness import Chat3Session, main

TITLE = "おしゃべりしましょ"


def stty_setting(screen_text, name):
    """'on', 'off' or None for a setting in `stty -a` output."""
    if re.search(r"(?<![\w-])-%s\b" % name, screen_text):
        return "off"
    if re.search(r"(?<![\w-])%s\b" % name, screen_text):
        return "on"
    return None


class Terminal(unittest.TestCase):
    def test_title_shows_on_the_alternate_screen(self):
        with Chat3Session(args=["/F"]) as s:
            s.wait_for(TITLE)
            self.assertTrue(s.alternate_screen())
            self.assertEqual(s.flag("wrap_flag"), "0")  # nothing can wrap and scroll the screen
            self.assertIsNone(s.exit_code())

    def test_signal_ends_the_run_and_gives_the_terminal_back(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name), Chat3Session(args=["/F"]) as s:
                s.wait_for(TITLE)
                s.kill(sig)
                self.assertEqual(s.wait_exit(), 0)
                s.wait_for(lambda s: not s.alternate_screen())
                self.assertNotIn(TITLE, s.screen_text())
                self.assertEqual(s.flag("cursor_flag"), "1")
                self.assertEqual(s.flag("mouse_any_flag"), "0")
                self.assertEqual(s.flag("wrap_flag"), "1")
                s.shell("stty -a; echo stty-done")
                text = "\n".join(s.wait_for(re.compile(r"^stty-done$", re.M)) and s.screen())
                self.assertEqual(stty_setting(text, "icanon"), "on", text)
                self.assertEqual(stty_setting(text, "echo"), "on", text)
                self.assertEqual(stty_setting(text, "isig"), "on", text)


if __name__ == "__main__":
    main()
