"""chat3's files going wrong under it: a damaged CHAT.ENV, selection, alias and message files
missing or unreadable, a disk that fills up, a write-protected drive and a drive that is not
there. Each time the user is told what the file services say, the program goes on, and what is
on disk afterwards is whole: the old file where the new one could not be written."""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from harness import (Chat3Session, Pane, Room, day_logs, default_size, directory_with, main,
                     quiet_env, quit_by_menu, usual_env)
from test_read_only_cwd import unshare_flags

PROMPT = "入力＞"
CANNOT_READ_SELECTION = "選択ファイルが読み出せません"
CANNOT_MAKE_LOG = "記録ファイルが作れません"
LOG_STOPPED = "記録を中止します"
ENV_NOT_SAVED = "環境が保存できません"
# These files are read before anything is drawn and the size of the terminal plays no part in
# how they are taken: the tables of them run at the suite's first size only.
AT_THE_FIRST_SIZE = unittest.skipUnless(default_size() == (80, 25), "the terminal's size plays no part")
NUMBER_OFFSETS = (2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 298, 300, 302, 304, 306, 437)  # all but the port
# The pattern chosen at start-up, as the saved block holds it: the block was written.
SAVED_PATTERN = b"\x04\x00\x00\x00[::]"
TEXT_FIELDS = {22: 80, 106: 80, 190: 80, 274: 20}  # offset: capacity


def write_file(path, data: bytes):
    with open(path, "wb") as f:
        f.write(data)


def read_file(path) -> bytes:
    with open(path, "rb") as f:
        return f.read()


def chose_nothing(s, key):
    """Presses a chooser's key, then types "x" until one shows: the chooser throws away what
    was typed before it ran. The input line then holds nothing but x's: nothing was chosen."""
    s.send_keys(key)
    deadline = time.monotonic() + 10
    only_x = re.compile("^" + PROMPT + "x+ *$")
    while True:
        s.type("x")
        try:
            s.wait_for(only_x, row=22, timeout=1)
            return
        except AssertionError:
            if time.monotonic() > deadline or PROMPT + "x" in s.row(22):
                raise


def dos_dir(host_dir) -> str:
    """A host directory as chat3 spells it on drive C: (the host's root)."""
    return "C:" + host_dir.upper().replace("/", "\\") + "\\"


def damaged(numbers=None, texts=None) -> bytes:
    """A block with every number but the port set to `numbers` (else 0), and every text
    field's length and start word set by `texts(capacity)`; the data bytes are 'x'. Without
    `texts` the fields hold the shipped selection file and the usual delimiter list."""
    block = bytearray(b"x" * 512)
    struct.pack_into("<H", block, 0, 0)
    for offset in NUMBER_OFFSETS:
        struct.pack_into("<H", block, offset, numbers if numbers is not None else 0)
    for offset, capacity in TEXT_FIELDS.items():
        if texts:
            struct.pack_into("<HH", block, offset, *texts(capacity))
        else:
            struct.pack_into("<HH", block, offset, 0, 0)
    if not texts:
        for offset, text in ((106, b"CHAT.SEL"), (190, "(,) [::] ～<>".encode("cp932"))):
            struct.pack_into("<HH", block, offset, len(text), 0)
            block[offset + 4:offset + 4 + len(text)] = text
    return bytes(block)


@AT_THE_FIRST_SIZE
class DamagedEnvironment(unittest.TestCase):
    def test_a_damaged_block_starts_runs_and_is_saved_whole(self):
        cases = [
            ("every number at its top", damaged(numbers=0xFFFF)),
            ("every number just past the sign", damaged(numbers=0x8000)),
            ("every text longer than its field", damaged(texts=lambda n: (n + 1, 0))),
            ("every text at the top length", damaged(texts=lambda n: (0xFFFF, 0))),
            ("every text starting past its field", damaged(texts=lambda n: (3, n + 5))),
            ("every text starting at the top", damaged(texts=lambda n: (0xFFFF, 0xFFFF))),
            ("all of it at once", damaged(numbers=0xFFFF, texts=lambda n: (0xFFFF, 0xFFFF))),
            ("cut short", usual_env()[:37]),
            ("empty", b""),
        ]
        for name, block in cases:
            with self.subTest(case=name):
                program = directory_with(self, {"CHAT.ENV": block})
                cwd = directory_with(self, {})
                # The room echoes: a damaged echo setting makes chat3 wait for the echo.
                with Room("--echo", "on") as room, \
                        Chat3Session(program_dir=program, line=room, cwd=cwd) as s:
                    s.wait_for(PROMPT, row=22, timeout=10)
                    room.send_line("[USR00002:01:Taro]still talking")
                    s.wait_for("still talking")
                    s.type("heard")
                    s.send_keys("Enter")
                    room.wait_recorded(b"heard\r")
                    quit_by_menu(s)
                    self.assertEqual(s.wait_exit(), 0)
                    self.assertEqual(len(read_file(os.path.join(program, "CHAT.ENV"))), 512)
                    # Nothing but the log of the day joins the files (an empty log directory
                    # is the current one).
                    shipped = {"chat3", "CHAT.ENV", "CHAT.SEL", "CHAT3.KEY", "CHAT3.HLP"}
                    added = (set(os.listdir(program)) - shipped) | set(os.listdir(cwd))
                    self.assertEqual([n for n in added if not n.startswith("CB.")], [])


@AT_THE_FIRST_SIZE
class MissingOrUnreadable(unittest.TestCase):
    """Offline, so that a user without rights to the room's line can run it."""

    def unreadable_run_as(self):
        """Who runs chat3 so that a file of mode 000 cannot be read: root reads anything."""
        if os.geteuid() != 0:
            return None
        if not os.path.exists("/usr/bin/setpriv"):
            self.skipTest("running as root without setpriv: nobody to run chat3 as")
        return "nobody"

    def variants(self, name, content):
        yield "missing", {}, None
        yield "unreadable", {name: content}, self.unreadable_run_as()

    def test_a_selection_file_that_cannot_be_read_is_told_and_chooses_nothing(self):
        for how, files, run_as in self.variants("CHAT.SEL", b"a canned line\r\n"):
            with self.subTest(how=how):
                s = self.start_unreadable(files, run_as, "CHAT.SEL")
                s.wait_for(CANNOT_READ_SELECTION, timeout=10)
                s.wait_for(PROMPT, row=22)
                chose_nothing(s, "F4")  # function 26: nothing to choose from
                self.assertNotIn("a canned line", s.screen_text())
                self.end_and_check_saved(s)

    def test_aliases_and_messages_that_cannot_be_read_are_no_loss(self):
        for name in ("HANDLE.TXT", "CHAT.MES"):
            content = "まさる\r\n".encode("cp932")
            for how, files, run_as in self.variants(name, content):
                with self.subTest(file=name, how=how):
                    s = self.start_unreadable(files, run_as, name)
                    s.wait_for(PROMPT, row=22, timeout=10)
                    chose_nothing(s, "F5")  # function 28: no registered message to choose
                    self.assertNotIn("まさる", s.screen_text())
                    self.end_and_check_saved(s)
                    path = os.path.join(s.program_dir, name)
                    if files:  # left exactly as it was, unreadable
                        self.assertEqual(os.stat(path).st_mode & 0o777, 0)
                        os.chmod(path, 0o600)
                        self.assertEqual(read_file(path), content)
                    else:
                        self.assertFalse(os.path.exists(path))

    def start_unreadable(self, files, run_as, name):
        program = directory_with(self, dict({"CHAT.ENV": quiet_env()}, **files))
        if files:
            os.chmod(os.path.join(program, name), 0)
        s = Chat3Session(program_dir=program, args=["/F"], data_files=["CHAT3.KEY"], run_as=run_as)
        self.addCleanup(s.close)
        return s

    def end_and_check_saved(self, s):
        quit_by_menu(s)
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(read_file(os.path.join(s.program_dir, "CHAT.ENV"))[274:282], SAVED_PATTERN)


# A tmpfs of a few pages over an empty directory, in a mount namespace of chat3's own: the
# files to start with are copied in, and whatever is there when chat3 has ended is copied out
# again, so that the test can look at it.
ON_A_SMALL_DISK = r"""d=$1 out=$2 kb=$3; shift 3
mount -t tmpfs -o size=${kb}k tmpfs "$d" || exit 98
cp -a "$out/." "$d/" || exit 97
"$@"; rc=$?
rm -rf "$out" && mkdir "$out" && cp -a "$d/." "$out/"
exit $rc"""


def small_disks_work() -> bool:
    if shutil.which("unshare") is None:
        return False
    probe = tempfile.mkdtemp(prefix="chat3-probe-")
    try:
        mount = 'mount -t tmpfs -o size=16k tmpfs "$0"'
        r = subprocess.run(["unshare"] + unshare_flags() + ["sh", "-c", mount, probe],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return r.returncode == 0
    finally:
        shutil.rmtree(probe, ignore_errors=True)


class OnASmallDisk(Chat3Session):
    """chat3 with `disk` (a directory) on a tmpfs of `kb` KB at `disk` + ".mnt" while it runs."""

    def __init__(self, disk, kb, **kwargs):
        self.disk, self.kb = disk, kb
        os.makedirs(self.mount_point(), exist_ok=True)
        super().__init__(**kwargs)

    def mount_point(self):
        return self.disk + ".mnt"

    def pid_wrapper(self, directory, argv):
        around = ["sh", "-c", ON_A_SMALL_DISK, "sh", self.mount_point(), self.disk, str(self.kb)]
        return ["unshare"] + unshare_flags() + around + Pane.pid_wrapper(directory, argv)


@unittest.skipUnless(small_disks_work(), "no tmpfs mounts in a mount namespace here (unshare -m)")
class FullDisk(unittest.TestCase):
    def test_the_log_stops_and_the_files_saved_at_the_exit_keep_their_old_content(self):
        top = tempfile.mkdtemp(prefix="chat3-small-")
        self.addCleanup(shutil.rmtree, top, True)
        disk = os.path.join(top, "disk")
        given_env = quiet_env(((12, 1),), texts=((22, dos_dir(disk + ".mnt").encode()),))
        given_mes = "古い伝言\r\n".encode("cp932")
        os.makedirs(disk)
        write_file(os.path.join(disk, "CHAT.ENV"), given_env)
        write_file(os.path.join(disk, "CHAT.MES"), given_mes)
        said = ["[USR00002:01:Taro]line %d of a long evening on a small disk" % i for i in range(300)]
        # Four pages: one each for CHAT.ENV and CHAT.MES, two for the log.
        with Room() as room, OnASmallDisk(disk, 16, line=room, args=["/E", disk + ".mnt"]) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            s.type("新しい伝言")
            s.send_keys("F6", "C-y")  # a message the exit will want to save
            for text in said:
                room.send_line(text)
            s.wait_for(LOG_STOPPED, timeout=10)
            s.wait_for(said[-1], timeout=10)  # every line still shown
            quit_by_menu(s)
            s.wait_for(ENV_NOT_SAVED)
            self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(read_file(os.path.join(disk, "CHAT.ENV")), given_env)
        self.assertEqual(read_file(os.path.join(disk, "CHAT.MES")), given_mes)
        names = day_logs(disk)
        self.assertEqual(len(names), 1, names)
        self.assertEqual(sorted(os.listdir(disk)), sorted(names + ["CHAT.ENV", "CHAT.MES"]))
        log = read_file(os.path.join(disk, names[0]))
        self.assertGreater(len(log), 0)
        self.assertTrue(b"".join(t.encode("cp932") + b"\r\n" for t in said).startswith(log))


class Drives(unittest.TestCase):
    def test_a_write_protected_drive_and_one_not_there(self):
        selection = b"a canned line\r\n"
        for name, mapping, readable in (("write-protected", "D=%s:ro", True),
                                        ("not there", "D=%s/gone", False)):
            with self.subTest(drive=name):
                drive = directory_with(self, {"CHAT.SEL": selection})
                env = usual_env(((12, 1),), texts=((22, b"D:\\"), (106, b"D:\\CHAT.SEL")))
                program = directory_with(self, {"CHAT.ENV": env})
                drives = {"CHAT_DRIVES": mapping % drive}
                with Chat3Session(program_dir=program, args=["/F"], env=drives) as s:
                    if not readable:
                        s.wait_for(CANNOT_READ_SELECTION, timeout=10)
                    s.wait_for(CANNOT_MAKE_LOG, timeout=10)
                    s.wait_for(PROMPT, row=22)
                    if readable:
                        s.send_keys("F4")  # function 26: the selection file's lines
                        s.wait_for("a canned line")
                        s.send_keys("Enter")
                        s.wait_for(PROMPT + "a canned line", row=22)
                    else:
                        chose_nothing(s, "F4")
                    quit_by_menu(s)
                    self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(os.listdir(drive), ["CHAT.SEL"])
                self.assertEqual(read_file(os.path.join(drive, "CHAT.SEL")), selection)
                self.assertEqual(read_file(os.path.join(program, "CHAT.ENV"))[274:282], SAVED_PATTERN)
                self.assertEqual(day_logs(program), [])

    def test_a_settings_directory_on_either_drive_is_refused_before_anything_is_written(self):
        for mapping in ("D=%s:ro", "D=%s/gone"):
            with self.subTest(mapping=mapping):
                drive = directory_with(self, {})
                with Chat3Session(args=["/F", "/E", "D:\\"], env={"CHAT_DRIVES": mapping % drive}) as s:
                    self.assertEqual(s.wait_exit(), 1)
                    s.wait_for("環境ファイルのパスが書き込み禁止です。")
                    self.assertEqual(os.listdir(drive), [])
                    self.assertNotIn("CHAT.ENV", os.listdir(s.program_dir))


def said_on_stderr(s, text):
    """Standard error's line, wrapped by the terminal where it is wider than a row."""
    s.wait_for(lambda s: "chat3: " + text in "".join(s.screen()))


class WhyTheSettingsWereRefused(unittest.TestCase):
    def test_settings_that_cannot_be_saved_are_told_again_after_the_exit(self):
        program = directory_with(self, {})
        os.mkdir(os.path.join(program, "CHAT.ENV"))  # nothing can take its name
        with Chat3Session(program_dir=program, args=["/F"], data_files=["CHAT3.KEY", "CHAT.SEL"]) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            quit_by_menu(s)
            s.wait_for(ENV_NOT_SAVED)
            self.assertEqual(s.wait_exit(), 0)
            self.assertFalse(s.alternate_screen())
            said_on_stderr(s, ENV_NOT_SAVED + ": " + os.path.join(program, "CHAT.ENV") + ": Is a directory")
        self.assertEqual(sorted(os.listdir(program)), sorted(["chat3", "CHAT.ENV", "CHAT.SEL", "CHAT3.KEY"] +
                                                             day_logs(program)))

    def test_a_settings_directory_refused_says_why(self):
        home = directory_with(self, {"plain": b"x"})
        drive = directory_with(self, {})
        cases = [
            ("~/missing", os.path.join(home, "missing") + " というディレクトリがありません", {}),
            ("~/plain", os.path.join(home, "plain") + " はディレクトリではありません", {}),
            ("D:\\", drive + " は書き込み禁止のドライブにあります", {"CHAT_DRIVES": "D=%s:ro" % drive}),
        ]
        for written, why, env in cases:
            with self.subTest(written=written), \
                    Chat3Session(args=["/F", "/E", written], env=dict({"HOME": home}, **env)) as s:
                self.assertEqual(s.wait_exit(), 1)
                s.wait_for("環境ファイルのパスが書き込み禁止です。")
                said_on_stderr(s, why)


class PlantedLinksAndModes(unittest.TestCase):
    """Whoever may write the program's directory plants links where chat3 writes: under the
    names of the temporary files and of the day's log. What chat3 writes is its user's alone."""

    def setUp(self):
        old = os.umask(0o022)
        self.addCleanup(os.umask, old)

    def test_links_at_the_temporary_files_redirect_nothing_and_new_files_are_private(self):
        program = directory_with(self, {"victim": b"precious"})
        for name in ("CHAT.ENV.NEW", "CHAT.MES.NEW"):
            os.symlink(os.path.join(program, "victim"), os.path.join(program, name))
        with Chat3Session(program_dir=program, args=["/F", "/I1"]) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            s.type("伝言")
            s.send_keys("F6", "C-y")  # a message for CHAT.MES
            s.type("logged line")
            s.send_keys("Enter")
            s.wait_for("logged line")
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(read_file(os.path.join(program, "victim")), b"precious")
        for name in ("CHAT.ENV.NEW", "CHAT.MES.NEW"):
            self.assertTrue(os.path.islink(os.path.join(program, name)), name)
        self.assertIn("伝言".encode("cp932"), read_file(os.path.join(program, "CHAT.MES")))
        for name in ["CHAT.ENV", "CHAT.MES"] + day_logs(program):
            self.assertEqual(os.stat(os.path.join(program, name)).st_mode & 0o777, 0o600, name)

    def test_a_link_at_the_days_log_is_refused(self):
        program = directory_with(self, {"victim": b"precious"})
        with Chat3Session(program_dir=program, args=["/F", "/I1"]) as s:
            s.wait_for(PROMPT, row=22, timeout=10)
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)
        (log,) = day_logs(program)
        os.remove(os.path.join(program, log))
        os.symlink(os.path.join(program, "victim"), os.path.join(program, log))
        with Chat3Session(program_dir=program, args=["/F"]) as s:
            s.wait_for(CANNOT_MAKE_LOG, timeout=10)
            s.wait_for(PROMPT, row=22)
            s.type("not for the link")
            s.send_keys("Enter")
            s.wait_for("not for the link")
            quit_by_menu(s)
            self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(read_file(os.path.join(program, "victim")), b"precious")


if __name__ == "__main__":
    main()
