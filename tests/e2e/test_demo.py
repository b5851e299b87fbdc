"""scripts/demo: chat3 shows the members' lines within a few seconds, in both line forms."""
import os
import re
import shutil
import tempfile
import unittest

from harness import REPO, Pane, default_build_dir, main

MEMBER_LINE = re.compile(r"(Taro|ケン君|ﾐﾕｷ|ゆうこさん|ひろし様|SuperLongHandle)")


class Demo(unittest.TestCase):
    def test_members_talk_in_both_forms(self):
        for form in ([], ["--exec"]):
            with self.subTest(form=form or "--link"):
                # A directory of its own: the demo's line and files must not meet another
                # demo's that runs at the same time.
                demo_dir = tempfile.mkdtemp(prefix="chat3-demo-")
                pane = Pane(["bash", os.path.join(REPO, "scripts", "demo"), "--no-build"] + form,
                            env={"CHAT3_BUILD_DIR": default_build_dir(), "CHAT3_DEMO_DIR": demo_dir})
                try:
                    pane.wait_for("おしゃべりしましょ", timeout=10)
                    pane.wait_for(MEMBER_LINE, timeout=15)
                    self.assertTrue(pane.alternate_screen())
                finally:
                    pane.close()
                    shutil.rmtree(demo_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
