"""The README's screenshots are the current program's screens: each screen captured again
equals its docs/screens/NAME.ans, and each NAME.png is the rendering of that capture. A
change that alters one of these screens fails here until tools/screenshots/make is run."""

import os
import sys

# Pillow comes as a Debian package, for the system's own Python.
try:
    import PIL  # noqa: F401
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import unittest

from harness import REPO, default_build_dir, main

sys.path.insert(0, os.path.join(REPO, "tools", "screenshots"))
import screens  # noqa: E402
from PIL import Image  # noqa: E402

REMAKE = "run tools/screenshots/make to make the screenshots again"


def first_difference(expected, actual):
    for n, (a, b) in enumerate(zip(expected.split("\n"), actual.split("\n")), 1):
        if a != b:
            return "row %d:\n  stored:   %r\n  captured: %r" % (n, a, b)
    return "the number of rows differs"


class Screenshots(unittest.TestCase):
    def test_each_screen_is_its_stored_capture(self):
        for name, _, _ in screens.SCREENS:
            with self.subTest(screen=name):
                ans, _ = screens.paths(name)
                with open(ans, encoding="utf-8", newline="") as f:
                    stored = f.read()
                captured = screens.capture(name, build_dir=default_build_dir())
                if captured != stored:
                    self.fail("%s.ans is not the current screen (%s); %s" % (
                        name, first_difference(stored, captured), REMAKE))

    def test_each_image_is_the_rendering_of_its_capture(self):
        for name, _, _ in screens.SCREENS:
            with self.subTest(screen=name):
                ans, png = screens.paths(name)
                with open(ans, encoding="utf-8", newline="") as f:
                    rendered = screens.render(f.read())
                with Image.open(png) as stored:
                    self.assertEqual(stored.size, rendered.size)
                    self.assertTrue(stored.convert("RGB").tobytes() == rendered.tobytes(),
                                    "%s.png is not the rendering of %s.ans; %s" % (name, name, REMAKE))

    def test_the_readme_shows_every_screenshot(self):
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        for name, _, _ in screens.SCREENS:
            self.assertTrue("docs/screens/%s.png" % name in readme, "README.md shows no %s.png" % name)


if __name__ == "__main__":
    main()
