"""The README's screenshots: each screen brought up in the real chat3 against the simulated
room, captured from tmux with its colours (capture-pane -e) and rendered to a PNG.

Shared by tools/screenshots/make (writes docs/screens/NAME.ans and NAME.png) and
tests/e2e/test_screenshots.py (checks that both still match the current program).
"""

import os
import re
import shutil
import sys
import tempfile
import time
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from harness import Chat3Session, Room, parse_attr_row, quiet_env  # noqa: E402

SCREENS_DIR = os.path.join(REPO, "docs", "screens")
SIZE = (80, 25)
FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"  # Debian: fonts-ipafont-gothic
FONT_PIXELS = 20
CELL_W, CELL_H = 10, 22

# One evening in the room, always the same lines: the room's own talk is random in time.
EVENING = [
    "[USR00011:01:Taro]こんばんは～",
    "[USR00012:01:ケン君]Taroさん、おひさしぶりです！",
    "[USR00013:01:ﾐﾕｷ]今日は寒いですね",
    "[USR00011:01:Taro]昨日の夜、駅前の古本屋で昔のパソコン雑誌を見つけました",
    "[USR00014:01:ゆうこさん]付録のディスクはまだ読めました？",
    "[USR00011:01:Taro]半分くらいのファイルはちゃんと読めたんですよ",
    "[USR00015:01:ひろし様]9600bpsは速いなあ",
    "[USR00013:01:ﾐﾕｷ]ﾊﾝｶｸｶﾀｶﾅ ﾃﾞ ｶｲﾃﾐﾙﾄ ｺﾝﾅｶﾝｼﾞ",
    "[USR00012:01:ケン君]今度みんなで持ち寄って見せ合いっこしませんか",
    "[USR00014:01:ゆうこさん]賛成！",
    "[USR00015:01:ひろし様]晩ご飯は カレー でした",
    "[USR00011:01:Taro]お茶いれてきます",
]
# Enough to fill the backscroll view above its separator.
EARLIER = ["[USR00016:01:Ann]earlier line %d of the evening" % i for i in range(1, 13)]


def _stable(s, quiet=0.3, timeout=5.0):
    """The screen once it has stopped changing for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    last = s.screen_with_attrs()
    still = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = s.screen_with_attrs()
        if now != last:
            last, still = now, time.monotonic()
        elif time.monotonic() - still >= quiet:
            return now
    raise AssertionError("the screen kept changing:\n" + "\n".join(s.screen()))


def _talk(s, room, lines):
    for text in lines:
        room.send_line(text)
    s.wait_for(lines[-1][lines[-1].index("]") + 1:])


def _single(s, room):
    _talk(s, room, EVENING)
    s.type("こんばんは、いま来ました")
    s.wait_for("いま来ました", row=22)


def _windows7(s, room):
    s.send_keys("C-w")
    s.type("7")
    s.wait_for("その他大勢")
    _talk(s, room, EVENING)


def _chooser(s, room):
    _talk(s, room, EVENING)
    s.send_keys("F4")
    s.wait_for("メッセージ選択")


def _backscroll(s, room):
    _talk(s, room, EARLIER + EVENING)
    s.send_keys("PPage")
    s.wait_for(re.compile("^─{80}"), row=15)


def _file_view(s, room):
    _talk(s, room, EVENING)
    s.send_keys("S-F3")
    s.wait_for("chat3 ヘルプ", row=1)


def _settings(s, room):
    _talk(s, room, EVENING)
    s.send_keys("S-F7")
    s.wait_for("環境変更")


# name, what it shows (the README's caption), how to get there
SCREENS = [
    ("single", "the single display area with members talking, a line being typed", _single),
    ("windows7", "seven member windows (Ctrl+W 7)", _windows7),
    ("chooser", "a chooser: the selection file's canned lines (F4)", _chooser),
    ("backscroll", "the backscroll view (PageUp)", _backscroll),
    ("file_view", "the file view, showing the help (Shift+F3)", _file_view),
    ("settings", "the settings menu (Shift+F7)", _settings),
]

# Nothing on these screens depends on the time or the run: no clock, no date, fixed lines.

def capture(name, build_dir=None):
    """The screen `name` in a fresh run of chat3, as capture-pane -e text."""
    drive = dict((n, f) for n, _, f in SCREENS)[name]
    with Room(quiet=True, build_dir=build_dir) as room:
        program = tempfile.mkdtemp(prefix="chat3-shot-")
        try:
            with open(os.path.join(program, "CHAT.ENV"), "wb") as f:
                f.write(quiet_env())
            with Chat3Session(program_dir=program, line=room, size=SIZE, build_dir=build_dir) as s:
                s.wait_for("入力＞", timeout=10, row=22)
                _stable(s)
                drive(s, room)
                rows = _stable(s)
        finally:
            shutil.rmtree(program, ignore_errors=True)
    return "\n".join(rows) + "\n"


# ------------------------------------------------------------------------------ rendering

# xterm's 16 colours
PALETTE = [
    (0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0),
    (0, 0, 238), (205, 0, 205), (0, 205, 205), (229, 229, 229),
    (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
DEFAULT_FG, DEFAULT_BG = 7, 0


def _rgb(colour, default):
    if colour is None:
        colour = default
    if isinstance(colour, tuple):
        return colour
    if colour < 16:
        return PALETTE[colour]
    if colour < 232:
        c = colour - 16
        steps = [0, 95, 135, 175, 215, 255]
        return steps[c // 36], steps[c // 6 % 6], steps[c % 6]
    grey = 8 + 10 * (colour - 232)
    return grey, grey, grey


def render(ans_text):
    """The PNG image (a PIL Image) of a capture: each cell CELL_W x CELL_H, a double-width
    character over two cells, a glyph wider than its cells squeezed into them."""
    from PIL import Image, ImageDraw, ImageFont
    font = ImageFont.truetype(FONT, FONT_PIXELS)
    rows = ans_text.split("\n")[:SIZE[1]]
    rows += [""] * (SIZE[1] - len(rows))
    image = Image.new("RGB", (SIZE[0] * CELL_W, SIZE[1] * CELL_H), PALETTE[DEFAULT_BG])
    draw = ImageDraw.Draw(image)
    ascent, _ = font.getmetrics()
    top = (CELL_H - FONT_PIXELS) // 2
    for y, row in enumerate(rows):
        cells = parse_attr_row(row, SIZE[0])
        for x, cell in enumerate(cells):
            if cell.ch == "":
                continue  # the right half of a double-width character
            fg_index = cell.fg
            if cell.bold and isinstance(fg_index, int) and fg_index < 8:
                fg_index += 8
            fg, bg = _rgb(fg_index, DEFAULT_FG), _rgb(cell.bg, DEFAULT_BG)
            if cell.reverse:
                fg, bg = bg, fg
            width = 2 if unicodedata.east_asian_width(cell.ch) in ("W", "F") else 1
            box = (x * CELL_W, y * CELL_H, (x + width) * CELL_W, (y + 1) * CELL_H)
            draw.rectangle((box[0], box[1], box[2] - 1, box[3] - 1), fill=bg)
            if cell.ch != " ":
                advance = font.getlength(cell.ch)
                cells_w = width * CELL_W
                glyph = Image.new("L", (max(cells_w, int(round(advance))), CELL_H), 0)
                ImageDraw.Draw(glyph).text((0, top), cell.ch, font=font, fill=255)
                if glyph.width > cells_w:
                    glyph = glyph.resize((cells_w, CELL_H), Image.LANCZOS)
                image.paste(Image.new("RGB", glyph.size, fg), (box[0], box[1]), glyph)
            if cell.underline:
                draw.line((box[0], box[3] - 2, box[2] - 1, box[3] - 2), fill=fg)
    return image


def save_png(image, path):
    image.save(path, format="PNG", optimize=False, compress_level=9)


def paths(name):
    return os.path.join(SCREENS_DIR, name + ".ans"), os.path.join(SCREENS_DIR, name + ".png")
