"""C-Kermit on a network connection (SET HOST host port /telnet) hands it to chat3 with
REDIRECT: Kermit starts chat3 in a session of its own with no controlling terminal, the
connection on a pty on standard input and output, and the user's terminal on standard
error. The screen must draw there, keys must reach chat3, and F10 gives the connection back."""

import os
import re
import shutil
import tempfile
import unittest

from harness import NetRoom, Pane, default_build_dir, install_program, main, quit_by_menu

from test_chat_line import install_env, kermit_command, kermit_wait_prompt, redirect_and_say_hello


class KermitNetworkRedirect(unittest.TestCase):
    def test_set_host_then_redirect(self):
        if not shutil.which("kermit"):
            self.skipTest("C-Kermit is not installed (Debian package ckermit)")
        build = default_build_dir()
        with NetRoom("--telnet", "--echo", "on", quiet=True) as room:
            work = tempfile.mkdtemp(prefix="chat3-kermit-net-")
            try:
                program = os.path.join(work, "program")
                os.makedirs(program)
                install_program(program, build)
                install_env(program, echo_on=True)
                host, port = room.address.split(":")
                script = os.path.join(work, "setup.ksc")
                with open(script, "w") as f:
                    f.write("set host %s %s /telnet\n" % (host, port))
                    f.write("set input echo off\n")
                    f.write("set prompt {K> }\n")
                with Pane(["kermit", "-Y", "-C", "take %s" % script], cwd=program) as k:
                    prompts = kermit_command(k, None)
                    redirect_and_say_hello(k, room, prompts)
                    quit_by_menu(k)
                    # Back at Kermit's prompt, on the same connection.
                    prompts = kermit_wait_prompt(k, prompts, timeout=15)
                    prompts = kermit_command(k, "output /U\\13", prompts)
                    room.wait_recorded(re.compile(rb"/U\r$"))
                    k.type("exit")
                    k.send_keys("Enter")
            finally:
                shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
