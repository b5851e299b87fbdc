"""Chatting over the line: a typed Japanese line reaches the room in Shift-JIS with CR alone,
its broadcast comes back as the user's own line, and the echo never shows. Over an owned
line (chatroom --link), the parent's line (chatroom --exec) and C-Kermit's REDIRECT."""

import os
import re
import shutil
import tempfile
import unittest

from harness import (Chat3Session, ExecRoom, Pane, Room, default_build_dir, install_program, usual_env, main,
                     quit_by_menu)

TEXT = "こんにちは、みなさん"
HANDLE = "まさる"


def chat_env(echo_on: bool) -> bytes:
    """A CHAT.ENV with the usual settings; echo_mode 0 when the service echoes."""
    return usual_env(((302, 0 if echo_on else 1),))  # echo_mode


def install_env(session_dir, echo_on):
    with open(os.path.join(session_dir, "CHAT.ENV"), "wb") as f:
        f.write(chat_env(echo_on))


def redirect_and_say_hello(pane, room, prompts):
    """chat3 started from Kermit's prompt on its connection (REDIRECT), a line sent through it
    and seen back from the room."""
    kermit_command(pane, "redirect ./chat3", prompts, wait=False)
    pane.wait_for("入力＞", timeout=15, row=22)
    pane.type(TEXT)
    pane.send_keys("Enter")
    room.wait_recorded(TEXT.encode("cp932") + b"\r")
    pane.wait_for(re.compile(re.escape(HANDLE) + r".*" + re.escape(TEXT)))


def kermit_prompts(pane):
    return sum(1 for r in pane.screen() if r.startswith("K>"))


def kermit_wait_prompt(pane, seen, timeout=10):
    """Waits for a new, bare Kermit prompt; the number of prompts on the screen."""
    pane.wait_for(lambda p: kermit_prompts(p) > seen and
                  any(r.rstrip() == "K>" for r in p.screen()), timeout=timeout)
    return kermit_prompts(pane)


def kermit_command(pane, command, seen=0, wait=True):
    """Types a command at Kermit's prompt (None: only waits for the first prompt)."""
    if command is None:
        return kermit_wait_prompt(pane, 0)
    pane.type(command)
    pane.send_keys("Enter")
    return kermit_wait_prompt(pane, seen) if wait else seen


def display_rows(s):
    return s.screen()[:21]


class ChatOverTheLine(unittest.TestCase):
    def chat(self, s, room, echo_on):
        s.wait_for("入力＞", timeout=10, row=22)
        s.type(TEXT)
        s.wait_for(TEXT, row=22)
        s.send_keys("Enter")
        sent = TEXT.encode("cp932") + b"\r"
        data = room.wait_recorded(sent)
        # CR alone: no line feed follows what chat3 sent.
        self.assertNotIn(sent + b"\n", room.recorded())
        # The broadcast of the user's own line shows in the display area.
        s.wait_for(re.compile(re.escape(HANDLE) + r".*" + re.escape(TEXT)))
        self.assertNotIn(TEXT, s.row(22))
        if echo_on:
            # The echo is swallowed: no row shows the bare echoed text.
            bare = [r for r in display_rows(s) if r.strip() == TEXT]
            self.assertEqual(bare, [], "\n".join(s.screen()))
        shown = [r for r in display_rows(s) if TEXT in r]
        self.assertEqual(len(shown), 1, "\n".join(s.screen()))

    def quit(self, s):
        quit_by_menu(s)
        return s.wait_exit(10)

    def run_room(self, room_cls, echo_on):
        args = ("--echo", "on") if echo_on else ()
        with room_cls(*args, quiet=True) as room:
            program = tempfile.mkdtemp(prefix="chat3-prog-")
            try:
                install_env(program, echo_on)
                with Chat3Session(program_dir=program, line=room) as s:
                    self.chat(s, room, echo_on)
                    self.assertEqual(self.quit(s), 0)
            finally:
                shutil.rmtree(program, ignore_errors=True)

    def test_owned_line(self):
        self.run_room(Room, echo_on=False)

    def test_owned_line_with_echo(self):
        self.run_room(Room, echo_on=True)

    def test_parents_line(self):
        self.run_room(ExecRoom, echo_on=False)

    def test_parents_line_with_echo(self):
        self.run_room(ExecRoom, echo_on=True)


class KermitAsTheParent(unittest.TestCase):
    """C-Kermit holds the room's line and hands it to chat3 with REDIRECT."""

    def test_kermit_redirect(self):
        if not shutil.which("kermit"):
            self.skipTest("C-Kermit is not installed (Debian package ckermit)")
        build = default_build_dir()
        with Room("--echo", "on", quiet=True) as room:
            work = tempfile.mkdtemp(prefix="chat3-kermit-")
            try:
                program = os.path.join(work, "program")
                os.makedirs(program)
                install_program(program, build)
                install_env(program, echo_on=True)
                script = os.path.join(work, "setup.ksc")
                with open(script, "w") as f:
                    f.write("set carrier-watch off\n")
                    f.write("set modem type none\n")
                    f.write("set line %s\n" % room.link)
                    f.write("set speed 9600\n")
                    f.write("set flow none\n")
                    f.write("set input echo off\n")
                    f.write("set prompt {K> }\n")
                with Pane(["kermit", "-Y", "-C", "take %s" % script], cwd=program) as k:
                    prompts = kermit_command(k, None)
                    redirect_and_say_hello(k, room, prompts)
                    bare = [r for r in k.screen()[:21] if r.strip() == TEXT]
                    self.assertEqual(bare, [])
                    quit_by_menu(k)
                    # Back at Kermit's prompt, on the same connection.
                    prompts = kermit_wait_prompt(k, prompts)
                    before = len(room.recorded())
                    prompts = kermit_command(k, "output /U\\13", prompts)
                    room.wait_recorded(re.compile(rb"/U\r$"))
                    self.assertGreater(len(room.recorded()), before)
                    prompts = kermit_command(k, "input 5 HANDLE", prompts)
                    kermit_command(k, "echo status=\\v(status)", prompts)
                    k.wait_for(re.compile(r"^status=0\s*$", re.M), timeout=5)
                    k.type("exit")
                    k.send_keys("Enter")
            finally:
                shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
