#!/usr/bin/python3
"""Writes signature-like 1-bit BMP images: names in handwriting fonts from Debian's font packages, at 300
and 600 dpi, each clean and with scan noise (ragged edges and specks); or, with --hands, long and wide
600 dpi signatures drawn by synthetic hands, each its own slant, stroke width, loop size, pressure noise
and length.

usage: generate_corpus.py [--hands] OUTPUT_FOLDER
Prints the path of every image written, one a line. Fails with a message naming the package of a missing
font."""

import math
import random
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

# (font file, Debian package, name written)
FONTS = [
    ("/usr/share/fonts/opentype/dancingscript/DancingScript-Regular.otf", "fonts-dancingscript", "Mariana Castell"),
    ("/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf", "fonts-kaushanscript", "Hendrik Vos"),
    ("/usr/share/fonts/truetype/fifthhorseman/dkg.ttf", "fonts-dkg-handwriting", "J. Okonkwo-Lind"),
]
DPIS = (300, 600)
SIGNATURE_HEIGHT_INCHES = 0.6


def render(font_path, name, dpi, noisy, seed):
    size = int(dpi * SIGNATURE_HEIGHT_INCHES)
    font = ImageFont.truetype(font_path, size)
    left, top, right, bottom = font.getbbox(name)
    margin = size // 3
    width, height = right - left + 2 * margin, bottom - top + 2 * margin + size // 4
    grey = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(grey)
    draw.text((margin - left, margin - top), name, font=font, fill=0)
    # A pen stroke under the name, as signatures often have.
    stroke = max(2, size // 30)
    base = margin + bottom - top + size // 8
    draw.line([(margin, base), (width // 2, base + size // 10), (width - margin, base - size // 12)],
              fill=0, width=stroke, joint="curve")
    grey = grey.rotate(-3, resample=Image.BICUBIC, fillcolor=255, expand=False)
    if noisy:
        rng = random.Random(seed)
        grey = grey.filter(ImageFilter.GaussianBlur(dpi / 300))
        pixels = grey.load()
        for y in range(height):
            for x in range(width):
                value = pixels[x, y] + rng.gauss(0, 30)
                pixels[x, y] = 0 if value < 128 else 255
        add_specks(grey, rng)
    return to_bitmap(grey, dpi)


def add_specks(grey, rng):
    """Dust of the scanner's glass: single pixels and 2x2 dots."""
    width, height = grey.size
    draw = ImageDraw.Draw(grey)
    for _ in range(width * height // 8000):
        x, y = rng.randrange(width - 2), rng.randrange(height - 2)
        radius = rng.choice((0, 0, 1))
        draw.rectangle([x, y, x + radius, y + radius], fill=0)


def to_bitmap(grey, dpi):
    width, height = grey.size
    image = grey.point(lambda v: 255 if v >= 128 else 0).convert("1")
    # Keep the outermost pixels background, as the editor's cleaned images are.
    ImageDraw.Draw(image).rectangle([0, 0, width - 1, height - 1], outline=1)
    image.info["dpi"] = (dpi, dpi)
    return image


# Synthetic hands: (name, seed, slant in degrees, stroke width and x-height in pixels at 600 dpi, loop width
# as a share of a letter's advance (loops close above about 0.16), pressure noise as a share of the stroke
# width, letters of each word, scan noise). The scrawl writes so long and flat a line that its ink is more
# than 16 times as wide as it is high.
HANDS = [
    ("upright", 1, 0, 9, 120, 0.12, 0.10, (7, 9, 6), False),
    ("forward", 2, 28, 6, 95, 0.22, 0.30, (5, 11, 8, 4), False),
    ("backhand", 3, -14, 15, 140, 0.08, 0.20, (9, 7), True),
    ("looped", 4, 12, 7, 110, 0.30, 0.15, (6, 6, 10), True),
    ("heavy", 5, 5, 22, 160, 0.15, 0.35, (8, 8), False),
    ("scrawl", 6, 20, 5, 60, 0.18, 0.40, (12, 9, 14, 11, 10, 13, 12, 9, 14, 11), False),
]
# Hands drawn at random from these seeds (see sampled_hand): of the first 200, those whose hinted outlines
# once strayed farthest from the unhinted ones.
SAMPLED_SEEDS = (38, 88, 146, 163)


def sampled_hand(seed):
    """A hand whose every trait is drawn from `seed`: slant -20 to 30 degrees, stroke width 5 to 26 and
    x-height 60 to 200 pixels, loop share 0.05 to 0.35, pressure noise 0.05 to 0.45, one to six words of
    four to twelve letters, scan noise one time in three."""
    rng = random.Random(seed)
    return (f"sampled{seed}", seed, round(rng.uniform(-20, 30)), rng.choice((5, 8, 12, 16, 20, 26)),
            rng.choice((60, 90, 120, 160, 200)), round(rng.uniform(0.05, 0.35), 2),
            round(rng.uniform(0.05, 0.45), 2), tuple(rng.randint(4, 12) for _ in range(rng.randint(1, 6))),
            rng.random() < 1 / 3)


def letter(rng, x_height, loop_share):
    """One cursive letter from the baseline back to it, as (x, y) along it, y upwards: an ascender,
    a short letter or a descender, looping where the pen runs back faster than it moves on."""
    height = x_height * rng.choice((rng.uniform(2.2, 2.8), rng.uniform(0.8, 1.1), rng.uniform(0.8, 1.1),
                                    -rng.uniform(1.3, 1.8)))
    advance = x_height * rng.uniform(0.55, 0.9)
    loop = loop_share * advance * rng.uniform(0.6, 1.4)
    steps = int(abs(height) + advance) * 2
    turns = (2 * math.pi * i / steps for i in range(steps + 1))
    return advance, [(advance * a / (2 * math.pi) + loop * math.sin(a), height * (1 - math.cos(a)) / 2)
                     for a in turns]


def hand_strokes(rng, x_height, loop_share, words):
    """The pen's strokes of a signature, each a list of (x, y), y upwards from the baseline: the words,
    then a flourish back beneath them."""
    strokes = []
    x = 0.0
    for count in words:
        stroke = []
        for _ in range(count):
            advance, points = letter(rng, x_height, loop_share)
            stroke += [(x + px, py) for px, py in points]
            x += advance
        strokes.append(stroke)
        x += x_height * rng.uniform(0.8, 1.4)
    sag = x_height * rng.uniform(0.3, 0.6)
    depth = x_height * rng.uniform(0.5, 0.9)
    steps = int(x)
    strokes.append([(x * (1 - t), -depth - sag * math.sin(math.pi * t) - 0.2 * x_height * t)
                    for t in (i / steps for i in range(steps + 1))])
    return strokes


def pressure(rng):
    """A smooth wander in [-1, 1] along the length of a stroke: three waves of random length and phase."""
    waves = [(rng.uniform(30, 220), rng.uniform(0, 2 * math.pi), weight) for weight in (1.0, 0.6, 0.3)]
    total = sum(weight for _, _, weight in waves)
    return lambda s: sum(weight * math.sin(s / length + phase) for length, phase, weight in waves) / total


def draw_hand(hand):
    name, seed, slant, stroke_width, x_height, loop_share, noise, words, noisy = hand
    rng = random.Random(seed * 7919)
    dpi = 600
    shear = math.tan(math.radians(slant))
    wander = (x_height * 0.15, rng.uniform(800, 1600), rng.uniform(0, 2 * math.pi))
    strokes = [[(px + py * shear, py + wander[0] * math.sin(px / wander[1] + wander[2])) for px, py in stroke]
               for stroke in hand_strokes(rng, x_height, loop_share, words)]
    xs = [px for stroke in strokes for px, _ in stroke]
    ys = [py for stroke in strokes for _, py in stroke]
    margin = x_height // 2 + stroke_width
    left, top = min(xs) - margin, max(ys) + margin
    width, height = int(max(xs) - left + margin), int(top - min(ys) + margin)
    grey = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(grey)
    wobble = pressure(rng)
    for stroke in strokes:
        # The pen is stamped along the stroke at steps of a third of its radius, pressing lighter where a
        # stroke starts and ends.
        length = sum(math.dist(a, b) for a, b in zip(stroke, stroke[1:]))
        travelled = 0.0
        for (ax, ay), (bx, by) in zip(stroke, stroke[1:]):
            piece = math.hypot(bx - ax, by - ay)
            taper = min(1.0, 0.4 + min(travelled, length - travelled) / (3 * stroke_width))
            radius = max(1.0, stroke_width / 2 * taper * (1 + noise * wobble(travelled)))
            stamps = max(1, math.ceil(piece / max(0.5, radius / 3)))
            for t in (k / stamps for k in range(stamps)):
                cx, cy = ax + (bx - ax) * t - left, top - (ay + (by - ay) * t)
                draw.ellipse([cx - radius, cy - radius, cx + radius, cy + radius], fill=0)
            travelled += piece
    if noisy:
        grey = grey.filter(ImageFilter.GaussianBlur(dpi / 300))
        grain = Image.frombytes("L", grey.size, rng.randbytes(width * height)).point(lambda v: v * 2 // 5)
        grey = ImageChops.add(grey, grain, 1.0, -51)
        add_specks(grey, rng)
    return f"hand-{name}-{dpi}dpi-{'noisy' if noisy else 'clean'}.bmp", to_bitmap(grey, dpi)


def main():
    hands = sys.argv[1:2] == ["--hands"]
    if len(sys.argv) != 2 + hands:
        sys.exit(__doc__)
    folder = Path(sys.argv[-1])
    folder.mkdir(parents=True, exist_ok=True)
    if hands:
        for hand in HANDS + [sampled_hand(seed) for seed in SAMPLED_SEEDS]:
            name, image = draw_hand(hand)
            image.save(folder / name, dpi=image.info["dpi"])
            print(folder / name)
        return
    missing = [package for path, package, _ in FONTS if not Path(path).exists()]
    if missing:
        sys.exit("missing handwriting fonts; install the Debian packages: " + " ".join(missing))
    seed = 1
    for path, package, name in FONTS:
        for dpi in DPIS:
            for noisy in (False, True):
                image = render(path, name, dpi, noisy, seed)
                seed += 1
                target = folder / f"{package.removeprefix('fonts-')}-{dpi}dpi-{'noisy' if noisy else 'clean'}.bmp"
                image.save(target, dpi=(dpi, dpi))
                print(target)


if __name__ == "__main__":
    main()
