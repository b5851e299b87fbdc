"""Installed like a Linux program: `cmake --install` into a scratch prefix, the installed
chat3 run with a fresh home keeping its files in ~/.config/chat3; the .deb made by cpack,
unpacked into a scratch root, and its chat3 run."""
import glob
import re
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from harness import Pane, default_build_dir, main, quit_by_menu

TITLE = "おしゃべりしましょ"
RESET = "環境を初期化しました"


class Installed(unittest.TestCase):
    def setUp(self):
        self.build = default_build_dir()
        self.scratch = tempfile.mkdtemp(prefix="chat3-install-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def run_ok(self, argv, **kw):
        r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
        self.assertEqual(r.returncode, 0, "%s:\n%s" % (argv, r.stdout.decode(errors="replace")))
        return r.stdout

    def test_cmake_install_then_a_run_keeps_the_users_files_in_the_config_directory(self):
        prefix = os.path.join(self.scratch, "prefix")
        self.run_ok(["cmake", "--install", self.build, "--prefix", prefix])
        for f in ("bin/chat3", "share/chat3/CHAT3.KEY", "share/chat3/CHAT3.HLP", "share/chat3/CHAT.SEL",
                  "share/man/man1/chat3.1"):
            self.assertTrue(os.path.isfile(os.path.join(prefix, f)), f)
        # The man page reads without a warning.
        r = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", os.path.join(prefix, "share/man/man1/chat3.1")],
                           stderr=subprocess.PIPE)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        before = sorted(os.listdir(os.path.join(prefix, "bin")))

        chat3 = os.path.join(prefix, "bin", "chat3")
        unset = {"XDG_CONFIG_HOME": None, "XDG_STATE_HOME": None}
        with Pane([chat3, "/F"], env=unset) as s:
            s.wait_for(TITLE, timeout=10)
            s.wait_for(lambda p: RESET not in "\n".join(p.screen()), timeout=10)
            s.type("hello from the installed one")
            s.send_keys("Enter")
            s.wait_for(re.compile(r"\]hello from the installed one"))
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)
            config = os.path.join(s.home, ".config", "chat3")
            self.assertEqual(stat.S_IMODE(os.stat(config).st_mode), 0o700)
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(s.home, ".config")).st_mode), 0o700)
            files = sorted(os.listdir(config))
            self.assertIn("CHAT.ENV", files)
            self.assertEqual(os.path.getsize(os.path.join(config, "CHAT.ENV")), 512)
            with open(os.path.join(config, "CHAT.SEL"), "rb") as f, \
                    open(os.path.join(prefix, "share/chat3/CHAT.SEL"), "rb") as g:
                self.assertEqual(f.read(), g.read())
            logs = [f for f in files if f.startswith("CB.")]
            self.assertEqual(len(logs), 1, files)
            with open(os.path.join(config, logs[0]), "rb") as f:
                self.assertIn(b"hello from the installed one\r\n", f.read())
            # Nothing was written beside the program or into its share directory.
            self.assertEqual(sorted(os.listdir(os.path.join(prefix, "bin"))), before)
            self.assertEqual(sorted(os.listdir(os.path.join(prefix, "share/chat3"))),
                             ["CHAT.SEL", "CHAT3.HLP", "CHAT3.KEY"])

        # --help names the directories.
        home = os.path.join(self.scratch, "home2")
        os.makedirs(home)
        out = self.run_ok([chat3, "--help"], env={"HOME": home, "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        text = out.decode("utf-8")
        self.assertIn("ファイルの場所: %s/.config/chat3\n" % home, text)
        self.assertIn("が無ければ %s から読む\n" % os.path.realpath(os.path.join(prefix, "share/chat3")), text)
        self.assertFalse(os.path.exists(os.path.join(home, ".config")))  # asking makes nothing

    def test_the_deb_lists_its_libraries_and_its_chat3_runs_from_a_scratch_root(self):
        out_dir = os.path.join(self.scratch, "deb")
        self.run_ok(["cpack", "-G", "DEB", "-B", out_dir, "--config", os.path.join(self.build, "CPackConfig.cmake")])
        debs = glob.glob(os.path.join(out_dir, "*.deb"))
        self.assertEqual(len(debs), 1, os.listdir(out_dir))
        depends = self.run_ok(["dpkg-deb", "-f", debs[0], "Depends"]).decode()
        for lib in ("libc6", "libtelnet"):
            self.assertIn(lib, depends)
        root = os.path.join(self.scratch, "root")
        self.run_ok(["dpkg", "-x", debs[0], root])
        for f in ("usr/bin/chat3", "usr/share/chat3/CHAT3.KEY", "usr/share/chat3/CHAT3.HLP",
                  "usr/share/chat3/CHAT.SEL", "usr/share/man/man1/chat3.1"):
            self.assertTrue(os.path.isfile(os.path.join(root, f)), f)
        chat3 = os.path.join(root, "usr/bin/chat3")
        with Pane([chat3, "/F"], env={"XDG_CONFIG_HOME": None, "XDG_STATE_HOME": None}) as s:
            s.wait_for(TITLE, timeout=10)
            s.wait_for(lambda p: RESET not in "\n".join(p.screen()), timeout=10)
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(os.path.getsize(os.path.join(s.home, ".config/chat3/CHAT.ENV")), 512)


if __name__ == "__main__":
    main()
