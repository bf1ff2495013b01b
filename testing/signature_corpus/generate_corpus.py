#!/usr/bin/python3
"""Writes signature-like 1-bit BMP images: names in handwriting fonts from Debian's font packages, at 300
and 600 dpi, each clean and with scan noise (ragged edges and specks).

usage: generate_corpus.py OUTPUT_FOLDER
Prints the path of every image written, one a line. Fails with a message naming the package of a missing
font."""

import random
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter, ImageFont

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
        for _ in range(width * height // 8000):
            x, y = rng.randrange(width - 2), rng.randrange(height - 2)
            radius = rng.choice((0, 0, 1))
            draw = ImageDraw.Draw(grey)
            draw.rectangle([x, y, x + radius, y + radius], fill=0)
    image = grey.point(lambda v: 255 if v >= 128 else 0).convert("1")
    # Keep the outermost pixels background, as the editor's cleaned images are.
    ImageDraw.Draw(image).rectangle([0, 0, width - 1, height - 1], outline=1)
    image.info["dpi"] = (dpi, dpi)
    return image


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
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
