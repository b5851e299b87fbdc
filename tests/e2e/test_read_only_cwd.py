"""Started from a read-only working directory: the writability checks look where the files
go, and "/E" takes a directory as the host writes it."""
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import Chat3Session, Pane, day_logs, main

TITLE = "おしゃべりしましょ"
READ_ONLY = "環境ファイルのパスが書き込み禁止です。"
# The working directory becomes a read-only mount of itself, in a mount namespace of the
# program's own; then the program runs in it.
MOUNT_READ_ONLY = 'd=$(pwd) && mount --bind -o ro "$d" "$d" && cd "$d" && exec "$@"'


def unshare_flags():
    return ["-m"] if os.geteuid() == 0 else ["-r", "-m"]


def read_only_mounts_work() -> bool:
    if shutil.which("unshare") is None:
        return False
    probe = tempfile.mkdtemp(prefix="chat3-probe-")
    try:
        r = subprocess.run(["unshare"] + unshare_flags() + ["sh", "-c", MOUNT_READ_ONLY + "; exit 1",
                            "sh", "sh", "-c", "! touch x 2>/dev/null"],
                           cwd=probe, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return r.returncode == 0 and not os.listdir(probe)
    finally:
        shutil.rmtree(probe, ignore_errors=True)


class ReadOnlyCwdSession(Chat3Session):
    """chat3 with its working directory mounted read-only (the pid still chat3's own)."""

    @staticmethod
    def pid_wrapper(directory, argv):
        return ["unshare"] + unshare_flags() + ["sh", "-c", MOUNT_READ_ONLY, "sh"] + \
            Pane.pid_wrapper(directory, argv)


@unittest.skipUnless(read_only_mounts_work(), "no read-only bind mounts here (unshare -m)")
class ReadOnlyWorkingDirectory(unittest.TestCase):
    def setUp(self):
        self.cwd = tempfile.mkdtemp(prefix="chat3-rocwd-")
        self.addCleanup(shutil.rmtree, self.cwd, True)

    def start(self, args, env=None):
        s = ReadOnlyCwdSession(args=["/F", "/I1"] + args, cwd=self.cwd, env=env)
        self.addCleanup(s.close)
        return s

    def run_to_the_end(self, s):
        s.wait_for("backscroll = 200", row=21, timeout=10)
        s.wait_for("入力＞", row=22)
        self.assertNotIn("記録ファイルが作れません", s.screen_text())
        s.kill(signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 0)

    def test_the_program_directory_takes_the_settings_and_the_log(self):
        s = self.start([])
        self.run_to_the_end(s)
        self.assertTrue(os.path.isfile(os.path.join(s.program_dir, "CHAT.ENV")))
        self.assertEqual(len(day_logs(s.program_dir)), 1)
        self.assertEqual(os.listdir(self.cwd), [])

    def test_option_e_with_a_host_path(self):
        home = tempfile.mkdtemp(prefix="chat3-home-")
        self.addCleanup(shutil.rmtree, home, True)
        os.makedirs(os.path.join(home, "chat"))
        elsewhere = tempfile.mkdtemp(prefix="chat3-env-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        for written, where in (("~/chat", os.path.join(home, "chat")), (elsewhere, elsewhere)):
            with self.subTest(written=written):
                s = self.start(["/E", written], env={"HOME": home})
                self.run_to_the_end(s)
                self.assertTrue(os.path.isfile(os.path.join(where, "CHAT.ENV")))
                self.assertFalse(os.path.exists(os.path.join(s.program_dir, "CHAT.ENV")))
        with self.subTest(written="."):  # the read-only directory itself
            s = self.start(["/E", "."])
            self.assertEqual(s.wait_exit(), 1)
            s.wait_for(READ_ONLY)
            self.assertNotIn(TITLE, s.screen_text())


if __name__ == "__main__":
    main()
