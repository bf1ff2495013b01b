#!/usr/bin/python3
"""Draws the engine dialogs' icons as 32 x 32 PNG files with transparency, one per icon id, into the folder
given.

usage: draw_icons.py ENGINE_FOLDER CONTROL_FOLDER
The signing control's own icon (its About box's) goes to the second folder, since the control's module
registers its pictures itself.
Each icon is drawn four times larger and scaled down, so that its edges are smooth; the pictures stay plain
so that they still read at 16 x 16 in a tab or a list row."""

import math
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"
SIZE = 32
SCALE = 4
INK = (30, 34, 70, 255)
PAPER = (252, 250, 236, 255)
BLUE = (40, 90, 200, 255)
RED = (200, 40, 40, 255)
GREEN = (30, 150, 60, 255)
GREY = (140, 140, 140, 255)
GOLD = (226, 180, 60, 255)
WHITE = (255, 255, 255, 255)


def canvas():
    """A transparent picture to draw on in 32-pixel units (scaled up by SCALE)."""
    picture = Image.new("RGBA", (SIZE * SCALE, SIZE * SCALE), (0, 0, 0, 0))
    return picture, ImageDraw.Draw(picture)


def s(*values):
    """Icon units to canvas pixels."""
    return tuple(v * SCALE for v in values)


def finish(picture):
    return picture.resize((SIZE, SIZE), Image.LANCZOS)


def text(d, position, letters, size, colour, face=BOLD):
    d.text(s(*position), letters, fill=colour, font=ImageFont.truetype(face, size * SCALE), anchor="mm")


def disc(d, box, colour):
    d.ellipse(s(*box), fill=colour, outline=INK, width=SCALE)


def signature(d, box, width, colour=INK):
    """A hand-written loop across `box`."""
    left, top, right, bottom = box
    w, h = right - left, bottom - top
    points = [(0, 0.8), (0.12, 0.2), (0.22, 0.05), (0.28, 0.5), (0.24, 0.95), (0.36, 0.55), (0.5, 0.3),
              (0.56, 0.7), (0.7, 0.35), (0.78, 0.65), (0.9, 0.45), (1, 0.55)]
    d.line([s(left + x * w, top + y * h) for x, y in points], fill=colour, width=width * SCALE, joint="curve")


def badge(d, kind):
    """A small sign at the lower right corner over a larger picture."""
    box = (17, 17, 31, 31)
    if kind == "question":
        disc(d, box, BLUE)
        text(d, (24, 24.5), "?", 11, WHITE)
    elif kind == "cross":
        disc(d, box, RED)
        d.line(s(20.5, 20.5, 27.5, 27.5), fill=WHITE, width=2 * SCALE)
        d.line(s(27.5, 20.5, 20.5, 27.5), fill=WHITE, width=2 * SCALE)
    elif kind == "clock":
        disc(d, box, WHITE)
        d.line(s(24, 24, 24, 19.5), fill=INK, width=2 * SCALE)
        d.line(s(24, 24, 27.5, 26), fill=RED, width=2 * SCALE)
    elif kind == "star":
        d.polygon([s(24, 16.5), s(26, 21.5), s(31, 22), s(27, 25.5), s(28.5, 30.5), s(24, 27.5), s(19.5, 30.5),
                   s(21, 25.5), s(17, 22), s(22, 21.5)], fill=GOLD, outline=INK)
    elif kind == "chain":
        d.rounded_rectangle(s(15, 22, 25, 28), radius=3 * SCALE, outline=BLUE, width=2 * SCALE)
        d.rounded_rectangle(s(21, 18, 31, 24), radius=3 * SCALE, outline=BLUE, width=2 * SCALE)


def certificate(kind=None, paper=PAPER):
    """A certificate: a sheet with lines of text and a red seal with ribbons; `kind` adds a badge."""
    picture, d = canvas()
    d.rectangle(s(2, 4, 29, 25), fill=paper, outline=INK, width=SCALE)
    for y in (8, 11.5, 15):
        d.line(s(6, y, 25, y), fill=GREY, width=SCALE)
    d.polygon([s(8, 20), s(6, 29), s(9, 27), s(11, 29), s(11, 20)], fill=BLUE)
    disc(d, (4, 14, 14, 24), RED)
    if kind:
        badge(d, kind)
    return finish(picture)


def verdict(kind):
    """A verification's outcome: a disc with a tick, a cross or a question mark."""
    picture, d = canvas()
    colour = {"passed": GREEN, "failed": RED, "unknown": GREY}[kind]
    disc(d, (2, 2, 30, 30), colour)
    if kind == "passed":
        d.line([s(9, 16), s(14, 22), s(23, 10)], fill=WHITE, width=4 * SCALE, joint="curve")
    elif kind == "failed":
        d.line(s(10, 10, 22, 22), fill=WHITE, width=4 * SCALE)
        d.line(s(22, 10, 10, 22), fill=WHITE, width=4 * SCALE)
    else:
        text(d, (16, 17), "?", 20, WHITE)
    return finish(picture)


def key(d, offset=(0, 0), colour=GOLD):
    """A key lying from the lower left to the upper right."""
    x, y = offset
    disc(d, (x + 2, y + 14, x + 14, y + 26), colour)
    d.ellipse(s(x + 5.5, y + 17.5, x + 10.5, y + 22.5), fill=(0, 0, 0, 0), outline=INK, width=SCALE)
    d.line(s(x + 12, y + 17, x + 27, y + 6), fill=INK, width=4 * SCALE)
    d.line(s(x + 12, y + 17, x + 27, y + 6), fill=colour, width=2 * SCALE)
    d.line(s(x + 23, y + 9, x + 26, y + 13), fill=INK, width=2 * SCALE)
    d.line(s(x + 19, y + 12, x + 21, y + 15), fill=INK, width=2 * SCALE)


def public_key():
    picture, d = canvas()
    key(d)
    return finish(picture)


def verify_password():
    """A padlock with a key beside it."""
    picture, d = canvas()
    d.arc(s(6, 2, 20, 18), 180, 360, fill=INK, width=3 * SCALE)
    d.line(s(6, 10, 6, 14), fill=INK, width=3 * SCALE)
    d.line(s(20, 10, 20, 14), fill=INK, width=3 * SCALE)
    d.rectangle(s(3, 13, 23, 29), fill=GOLD, outline=INK, width=SCALE)
    d.ellipse(s(11, 17, 15, 21), fill=INK)
    d.line(s(13, 20, 13, 25), fill=INK, width=2 * SCALE)
    d.line(s(22, 28, 30, 20), fill=INK, width=3 * SCALE)
    disc(d, (25, 15, 31, 21), BLUE)
    return finish(picture)


def change_password():
    """A key with an arrow going round it: the password changes."""
    picture, d = canvas()
    d.arc(s(2, 2, 30, 30), 200, 340, fill=BLUE, width=3 * SCALE)
    d.polygon([s(26, 4), s(31, 13), s(22, 12)], fill=BLUE)
    key(d, (0, 4))
    return finish(picture)


def inkmark():
    """An inkmark: a signed sheet and a pen nib."""
    picture, d = canvas()
    d.rectangle(s(2, 6, 26, 28), fill=PAPER, outline=INK, width=SCALE)
    signature(d, (4, 14, 22, 24), 2, BLUE)
    d.polygon([s(22, 14), s(31, 3), s(30, 2), s(29, 1), s(20, 12)], fill=INK)
    d.line(s(20, 12, 22, 14), fill=GOLD, width=SCALE)
    return finish(picture)


def signer():
    """The signer: a person with a pen."""
    picture, d = canvas()
    disc(d, (9, 2, 21, 14), (240, 200, 160, 255))
    d.pieslice(s(3, 15, 27, 39), 180, 360, fill=BLUE, outline=INK, width=SCALE)
    d.line(s(20, 30, 30, 18), fill=INK, width=3 * SCALE)
    d.line(s(28, 20, 30, 18), fill=GOLD, width=2 * SCALE)
    return finish(picture)


def options():
    """A toothed wheel: the options."""
    picture, d = canvas()
    teeth = []
    for i in range(16):
        angle = math.pi * 2 * i / 16
        radius = 14 if i % 2 == 0 else 10.5
        teeth.append(s(16 + radius * math.cos(angle), 16 + radius * math.sin(angle)))
    d.polygon(teeth, fill=GREY, outline=INK)
    d.ellipse(s(11, 11, 21, 21), fill=PAPER, outline=INK, width=SCALE)
    return finish(picture)


def caption():
    """Caption: letters over the lines of a page."""
    picture, d = canvas()
    d.rectangle(s(2, 3, 30, 29), fill=PAPER, outline=INK, width=SCALE)
    text(d, (16, 12), "Aa", 13, BLUE, SERIF)
    for y in (21, 25):
        d.line(s(6, y, 26, y), fill=GREY, width=2 * SCALE)
    return finish(picture)


def preview():
    """Preview: a magnifying glass over a signature."""
    picture, d = canvas()
    signature(d, (2, 4, 24, 18), 2, INK)
    d.ellipse(s(10, 8, 26, 24), fill=(200, 225, 255, 120), outline=INK, width=2 * SCALE)
    d.line(s(23, 21, 30, 29), fill=INK, width=4 * SCALE)
    return finish(picture)


def glyph_size(large):
    """The slider's ends: the signature drawn small (left) or large (right)."""
    picture, d = canvas()
    box = (1, 3, 31, 29) if large else (9, 11, 23, 21)
    signature(d, box, 3 if large else 2, INK)
    return finish(picture)


def computer():
    """A computer screen: the system's product id."""
    picture, d = canvas()
    d.rectangle(s(2, 4, 30, 22), fill=(90, 140, 220, 255), outline=INK, width=2 * SCALE)
    d.rectangle(s(13, 22, 19, 26), fill=GREY)
    d.rectangle(s(7, 26, 25, 29), fill=GREY, outline=INK, width=SCALE)
    return finish(picture)


def chip(label):
    """A processor with its legs; `label` marks the demonstration kind."""
    picture, d = canvas()
    for i in range(5):
        p = 8 + i * 4
        d.line(s(p, 2, p, 30), fill=GREY, width=2 * SCALE)
        d.line(s(2, p, 30, p), fill=GREY, width=2 * SCALE)
    d.rectangle(s(6, 6, 26, 26), fill=(60, 64, 80, 255), outline=INK, width=SCALE)
    if label:
        text(d, (16, 16.5), label, 13, GOLD)
    else:
        d.rectangle(s(11, 11, 21, 21), outline=GOLD, width=SCALE)
    return finish(picture)


def smartcard():
    """A card with its gold contact."""
    picture, d = canvas()
    d.rounded_rectangle(s(1, 6, 31, 26), radius=3 * SCALE, fill=(120, 170, 230, 255), outline=INK, width=SCALE)
    d.rounded_rectangle(s(5, 11, 13, 19), radius=SCALE, fill=GOLD, outline=INK, width=SCALE)
    d.line(s(16, 21, 27, 21), fill=WHITE, width=2 * SCALE)
    return finish(picture)


def usb_token():
    """A key-ring token with its plug."""
    picture, d = canvas()
    d.rectangle(s(20, 12, 30, 20), fill=GREY, outline=INK, width=SCALE)
    d.rounded_rectangle(s(1, 9, 21, 23), radius=5 * SCALE, fill=(200, 50, 60, 255), outline=INK, width=SCALE)
    d.ellipse(s(4, 14, 8, 18), fill=WHITE)
    d.ellipse(s(12, 14, 16, 18), fill=(120, 255, 120, 255))
    return finish(picture)


PICTURES = {
    128: lambda: verdict("unknown"),
    282: lambda: verdict("failed"),
    283: lambda: verdict("passed"),
    10207: lambda: certificate(),
    10219: lambda: glyph_size(True),
    10220: lambda: glyph_size(False),
    10239: lambda: certificate("chain"),
    10240: lambda: certificate(),
    10241: preview,
    10242: caption,
    10243: lambda: certificate(None, (225, 225, 215, 255)),
    10244: lambda: certificate("star"),
    10245: options,
    10246: lambda: certificate("question"),
    10247: lambda: certificate("clock"),
    10248: lambda: certificate("cross"),
    10249: signer,
    10258: lambda: chip(None),
    10259: smartcard,
    10261: computer,
    10262: usb_token,
    10268: lambda: chip("D"),
    14500: verify_password,
    14700: inkmark,
    16200: public_key,
    17000: change_password,
}


CONTROL_PICTURES = {
    1: inkmark,
}


def main():
    for folder, pictures in ((sys.argv[1], PICTURES), (sys.argv[2], CONTROL_PICTURES)):
        out = Path(folder)
        out.mkdir(parents=True, exist_ok=True)
        for number, draw in pictures.items():
            draw().save(out / f"{number}.png", optimize=True)


if __name__ == "__main__":
    main()
