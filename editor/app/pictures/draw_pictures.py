#!/usr/bin/python3
"""Draws CorvaEd's toolbar and splash pictures as BMP files and its icon as a PNG file, one per resource id,
into the folder given.

usage: draw_pictures.py OUTPUT_FOLDER
A toolbar picture holds one cell per button that is not a separator, side by side. The splash pictures are
8-bit BMP files: 273 (386 x 480) the window grows to, 274 (326 x 136) the strip revealed over it. The icon
128 (32 x 32, transparent around the sheet) is the application's: its windows and its About box show it."""

import math
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
INK = (20, 24, 60)
PAPER = (250, 250, 244)
BLUE = (40, 90, 200)
RED = (200, 40, 40)
GREEN = (30, 150, 60)
GREY = (150, 150, 150)


def font(size, bold=False):
    return ImageFont.truetype(BOLD if bold else FONT, size)


def signature(draw, box, width=2, colour=INK):
    """A hand-written stroke across `box`."""
    left, top, right, bottom = box
    points = []
    for i in range(41):
        t = i / 40
        x = left + t * (right - left)
        y = (top + bottom) / 2 + (bottom - top) * 0.35 * math.sin(t * 9) * (1 - 0.5 * t)
        points.append((x, y))
    draw.line(points, fill=colour, width=width, joint="curve")


# Large stage buttons (56 x 24 cells): a pictogram and a word.
def large_cell(kind, label):
    cell = Image.new("RGB", (56, 24), (236, 236, 236))
    d = ImageDraw.Draw(cell)
    icon = (2, 3, 22, 21)
    if kind == "open":
        d.polygon([(3, 8), (9, 8), (11, 6), (20, 6), (20, 20), (3, 20)], fill=(240, 200, 90), outline=INK)
    elif kind == "new":
        d.rectangle((5, 3, 18, 20), fill="white", outline=INK)
        d.line((15, 3, 18, 6), fill=INK)
    elif kind == "scanner":
        d.rectangle((2, 9, 21, 19), fill=GREY, outline=INK)
        d.line((4, 12, 19, 12), fill=GREEN, width=2)
    elif kind == "advanced":
        d.line((4, 19, 17, 6), fill=INK, width=3)
        d.polygon([(17, 6), (20, 3), (21, 5)], fill=RED)
    elif kind == "next":
        d.polygon([(3, 8), (13, 8), (13, 4), (21, 12), (13, 20), (13, 16), (3, 16)], fill=GREEN, outline=INK)
    elif kind == "back":
        d.polygon([(21, 8), (11, 8), (11, 4), (3, 12), (11, 20), (11, 16), (21, 16)], fill=BLUE, outline=INK)
    elif kind == "inkmark":
        d.rectangle(icon, fill=PAPER, outline=INK)
        signature(d, (4, 6, 20, 18), 2, BLUE)
    d.text((24, 6), label, fill=INK, font=font(9))
    return cell


# Small editing buttons (16 x 15 cells).
def small_cell(kind):
    cell = Image.new("RGB", (16, 15), (236, 236, 236))
    d = ImageDraw.Draw(cell)
    if kind == "room":
        pass
    elif kind == "zoomin" or kind == "zoomout":
        d.ellipse((1, 1, 10, 10), outline=INK, width=2)
        d.line((9, 9, 14, 14), fill=INK, width=2)
        d.line((3, 6, 8, 6), fill=INK)
        if kind == "zoomin":
            d.line((5, 3, 5, 8), fill=INK)
    elif kind == "line":
        d.line((2, 13, 13, 2), fill=INK, width=2)
    elif kind == "freehand":
        signature(d, (1, 3, 15, 12), 1)
    elif kind == "toggle":
        d.rectangle((2, 2, 13, 12), fill="white", outline=INK)
        d.polygon([(2, 12), (13, 2), (13, 12)], fill=INK)
    elif kind == "invert":
        d.rectangle((1, 1, 7, 13), fill=INK)
        d.rectangle((8, 1, 14, 13), fill="white", outline=INK)
    elif kind == "connect":
        for x, y in ((3, 10), (6, 7), (9, 4), (12, 1)):
            d.rectangle((x, y, x + 2, y + 2), fill=INK)
    elif kind == "autocrop":
        d.rectangle((1, 1, 14, 13), outline=GREY)
        d.rectangle((4, 4, 11, 10), outline=RED)
    elif kind == "crop":
        d.line((4, 0, 4, 11), fill=INK)
        d.line((4, 11, 15, 11), fill=INK)
        d.line((0, 3, 11, 3), fill=INK)
        d.line((11, 3, 11, 14), fill=INK)
    elif kind == "rotate":
        d.arc((2, 2, 13, 13), 30, 330, fill=INK, width=2)
        d.polygon([(11, 1), (15, 5), (10, 6)], fill=INK)
    elif kind == "margins":
        d.rectangle((1, 1, 14, 13), outline=INK)
        d.rectangle((4, 4, 11, 10), fill=GREY)
    elif kind == "size":
        d.rectangle((1, 6, 8, 13), outline=INK)
        d.rectangle((1, 1, 14, 13), outline=GREY)
        d.line((8, 6, 13, 2), fill=INK)
    elif kind == "eraser":
        d.polygon([(2, 10), (9, 3), (14, 8), (7, 14)], fill=(240, 160, 170), outline=INK)
    elif kind == "help":
        d.text((4, 0), "?", fill=BLUE, font=font(12, True))
    elif kind == "fill":
        d.ellipse((2, 2, 13, 12), fill=INK)
    elif kind == "controls":
        d.line((2, 12, 13, 3), fill=GREY)
        d.rectangle((1, 11, 4, 14), fill=RED)
        d.rectangle((11, 1, 14, 4), fill=RED)
    elif kind == "points":
        for x, y in ((2, 10), (7, 3), (12, 9)):
            d.rectangle((x, y, x + 2, y + 2), fill=INK)
    elif kind == "editpath":
        d.arc((1, 3, 14, 20), 200, 340, fill=BLUE, width=2)
        d.rectangle((6, 2, 9, 5), fill=RED)
    elif kind == "deletepath":
        d.arc((1, 3, 14, 20), 200, 340, fill=BLUE, width=2)
        d.line((4, 4, 11, 11), fill=RED, width=2)
        d.line((11, 4, 4, 11), fill=RED, width=2)
    elif kind == "deletecontour":
        d.ellipse((2, 2, 13, 12), outline=BLUE, width=2)
        d.line((4, 4, 11, 11), fill=RED, width=2)
    elif kind == "togglecurve":
        d.line((1, 13, 7, 2), fill=INK)
        d.arc((6, 2, 18, 20), 180, 270, fill=BLUE)
    elif kind == "split":
        d.arc((1, 3, 14, 20), 200, 340, fill=BLUE, width=2)
        d.line((7, 0, 7, 14), fill=RED)
    elif kind == "newcontour":
        d.ellipse((2, 2, 13, 12), outline=GREEN, width=2)
        d.line((7, 4, 7, 10), fill=GREEN)
        d.line((4, 7, 10, 7), fill=GREEN)
    elif kind == "recalculate":
        d.line((1, 4, 14, 4), fill=RED)
        d.line((1, 10, 14, 10), fill=RED)
        d.text((4, 2), "H", fill=INK, font=font(9, True))
    return cell


# Hinting bar buttons (56 x 14 cells).
def hint_cell(label, shown=True):
    cell = Image.new("RGB", (56, 14), (236, 236, 236))
    d = ImageDraw.Draw(cell)
    colour = INK if shown else GREY
    d.text((3, 1), label, fill=colour, font=font(9))
    return cell


def strip(cells):
    width = sum(c.width for c in cells)
    picture = Image.new("RGB", (width, cells[0].height))
    x = 0
    for c in cells:
        picture.paste(c, (x, 0))
        x += c.width
    return picture


LINE_WIDTH = ["room", "zoomin", "zoomout", "room", "room", "room", "line", "freehand", "toggle", "invert",
              "connect", "autocrop", "crop", "rotate", "margins", "size", "eraser", "help"]
SYMBOL_EDIT = ["room", "fill", "controls", "points", "zoomin", "zoomout", "editpath", "deletepath",
               "deletecontour", "togglecurve", "split", "newcontour", "recalculate", "help"]


def symbol_edit(fill_pressed, controls_pressed):
    cells = [small_cell(k) for k in SYMBOL_EDIT]
    for index, pressed in ((1, fill_pressed), (2, controls_pressed)):
        if pressed:
            ImageDraw.Draw(cells[index]).rectangle((0, 0, 15, 14), outline=BLUE)
    return strip(cells)


def line_width(background_pen):
    cells = [small_cell(k) for k in LINE_WIDTH]
    if background_pen:
        cells[8] = cells[8].transpose(Image.FLIP_LEFT_RIGHT)
        ImageDraw.Draw(cells[8]).rectangle((0, 0, 15, 14), outline=RED)
    return strip(cells)


def hinting(shown):
    labels = ["H hints", "V hints", "H guides", "V guides", "Outline", "BMP" if shown else "no BMP"]
    return strip([hint_cell(label, shown or label != "no BMP") for label in labels])


def splash():
    """The picture the window grows to; the strip is revealed over its top (60, 20) - (386, 156) and the
    version written at (130, 400)."""
    picture = Image.new("RGB", (386, 480), (24, 34, 72))
    d = ImageDraw.Draw(picture)
    for i in range(0, 480, 2):
        d.line((0, i, 386, i), fill=(24 + i // 20, 34 + i // 24, 72 + i // 8))
    d.text((40, 180), "Corvane", fill=(240, 240, 255), font=font(48, True))
    d.text((44, 242), "DMK Editor", fill=(200, 210, 240), font=font(22))
    d.line((44, 280, 342, 280), fill=(200, 190, 150), width=2)
    d.text((44, 296), "hand-written signatures", fill=(190, 200, 230), font=font(14))
    d.text((44, 318), "as symbols, fonts and inkmarks", fill=(190, 200, 230), font=font(14))
    return picture.convert("P", palette=Image.ADAPTIVE, colors=256)


def splash_strip():
    picture = Image.new("RGB", (326, 136), PAPER)
    d = ImageDraw.Draw(picture)
    d.rectangle((0, 0, 325, 135), outline=(200, 190, 150), width=2)
    signature(d, (12, 20, 312, 100), 5, (20, 40, 120))
    d.text((12, 108), "signature - symbol - font - inkmark", fill=INK, font=font(12))
    return picture.convert("P", palette=Image.ADAPTIVE, colors=256)


def proportion_icon(linked):
    """The Image Size dialog's chain between width and height: whole while proportions are kept, broken
    when they are not."""
    icon = Image.new("RGB", (32, 32), (236, 236, 236))
    d = ImageDraw.Draw(icon)
    d.rounded_rectangle((10, 1, 21, 14), radius=5, outline=INK, width=2)
    d.rounded_rectangle((10, 17, 21, 30), radius=5, outline=INK, width=2)
    if linked:
        d.line((15, 9, 15, 22), fill=INK, width=3)
    else:
        d.line((6, 16, 26, 16), fill=RED, width=2)
    return icon


def application_icon():
    """A sheet with a signature on it and the pen that wrote it."""
    icon = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(icon)
    d.rectangle((2, 5, 25, 29), fill=PAPER, outline=INK)
    signature(d, (5, 12, 22, 24), 2, BLUE)
    d.line((11, 25, 28, 5), fill=INK, width=4)
    d.polygon([(11, 25), (9, 29), (13, 27)], fill=RED)
    return icon


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    pictures = {
        149: strip([large_cell("open", "Open"), large_cell("new", "New"), large_cell("scanner", "Scan")]),
        151: strip([large_cell("open", "Open"), large_cell("new", "New"), large_cell("advanced", "Edit"),
                    large_cell("next", "Next"), large_cell("inkmark", "Create")]),
        155: strip([large_cell("advanced", "Edit"), large_cell("back", "Back"),
                    large_cell("inkmark", "Create")]),
        132: line_width(False),
        203: line_width(False),
        998: line_width(True),
        141: symbol_edit(False, True),
        232: symbol_edit(False, True),
        231: symbol_edit(False, False),
        228: symbol_edit(True, True),
        229: symbol_edit(True, False),
        223: hinting(True),
        225: hinting(True),
        226: hinting(False),
        273: splash(),
        274: splash_strip(),
        198: proportion_icon(True),
        199: proportion_icon(False),
    }
    for number, picture in pictures.items():
        picture.save(out / f"{number}.bmp")
    application_icon().save(out / "128.png")


if __name__ == "__main__":
    main()
