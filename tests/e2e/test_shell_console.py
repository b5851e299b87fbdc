"""The console of a command run from the input line: it starts at the top each time."""
import unittest

from harness import Chat3Session, main, quiet_program, quit_by_menu

PROMPT = "入力＞"
PRESS_A_KEY = "なにかキーを押してください:"


class CommandConsole(unittest.TestCase):
    def test_the_prompt_stands_at_row_one_column_one_every_time(self):
        with Chat3Session(args=["/F"], program_dir=quiet_program(self)) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            s.type("echo one")
            # The input line keeps its text: the second run starts where the first one's key
            # request left the terminal's cursor.
            for run in (1, 2):
                with self.subTest(run=run):
                    s.send_keys("S-F4")  # function 30: run the input line as a command
                    s.wait_for(PRESS_A_KEY)
                    self.assertTrue(s.row(1).startswith("C:>echo one"), s.screen_text())
                    self.assertEqual(s.row(2).strip(), "one", s.screen_text())
                    s.send_keys("x")
                    s.wait_for(lambda s: s.alternate_screen() and s.row(22).startswith(PROMPT))
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    main()
