// Images written here open unchanged in Python's imaging library, and its 1-bit images load here.
#include "corvane/bitmap/bmp_file.h"
#include "corvane/bitmap/dib.h"
#include "test_images.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace corvane::testing {
namespace {

// Prints the image's mode, size and one line per row with '#' for dark pixels.
constexpr const char* kDescribe = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
print(im.format, im.mode, im.size[0], im.size[1])
grey = im.convert("L")
for y in range(im.size[1]):
    print("".join("#" if grey.getpixel((x, y)) < 128 else "." for x in range(im.size[0])))
)";

// Saves the rows given after the path as a mode "1" BMP.
constexpr const char* kDraw = R"(
import sys
from PIL import Image
rows = sys.argv[2:]
im = Image.new("1", (len(rows[0]), len(rows)), 1)
for y, row in enumerate(rows):
    for x, c in enumerate(row):
        if c == "#":
            im.putpixel((x, y), 0)
im.save(sys.argv[1], "BMP")
)";

std::string TempPath(const char* name) {
    return std::string(std::getenv("TMPDIR")) + "/" + name;
}

// The temporary stream is closed at the end of the statement, so the file is complete before
// Python opens it. Binary mode keeps the bytes unchanged.
void Save(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The output is returned even when the script fails, so the caller's comparison fails too, after
// the message here has named the package that is needed.
std::string Describe(const std::string& path) {
    const PythonRun run = RunPython(kDescribe, {path});
    EXPECT_EQ(run.exitCode, 0) << "/usr/bin/python3 with PIL (Debian's python3-pil) is needed: "
                               << run.output;
    return run.output;
}

// This must match what kDescribe prints, down to the spaces and the final newline. For kSignature
// the first line is "BMP 1 37 12".
std::string Expected(const char* mode, const Picture& picture) {
    std::string text = std::string("BMP ") + mode + " " + std::to_string(picture[0].size()) + " " +
                       std::to_string(picture.size()) + "\n";
    for (const std::string& row : picture)
        text += row + "\n";
    return text;
}

// The width of 37 is no multiple of 8 or 32, so a row ends inside a byte and needs padding up to 8
// bytes. Mistakes in either would show as a shifted or ragged picture.
const Picture kSignature = {
    ".....................................", ".....................................",
    ".....................................", "...##.........#...........###........",
    "..#..#.......#.#.........#...#.......", "..#.........#...#.......#.....#......",
    "...##......#######.....#.......#.....", ".....#....#.......#.....#.....#......",
    "..#..#...#.........#.....#...#.......", "...##...#...........#.....###.....##.",
    ".....................................", ".....................................",
};

TEST(PilInterop, ImagesWrittenHereOpenUnchanged) {
    CMonoDib image = ImageFrom(kSignature);
    const std::string path = TempPath("signature.bmp");
    std::ostringstream out;
    ASSERT_TRUE(image.WriteBmp(out));
    Save(path, out.str());
    // Mode "1" means the library took the file for a two-colour black and white image.
    EXPECT_EQ(Describe(path), Expected("1", kSignature));

    // The second round sends an image through after its bits have been changed. Its expected text
    // comes from PictureOf, so the library and IsBlack must agree on which pixels are dark.
    image.Invert();
    image.Normalize();
    std::ostringstream again;
    ASSERT_TRUE(image.WriteBmp(again));
    Save(path, again.str());
    EXPECT_EQ(Describe(path), Expected("1", PictureOf(image)));
}

TEST(PilInterop, TheBlankHandOffFileOpensAtItsSize) {
    const std::string path = TempPath("blank.bmp");
    std::ostringstream out;
    ASSERT_EQ(WriteBlankBmp(out, 300, 200), DibStatus::Ok);
    Save(path, out.str());
    const std::string description = Describe(path);
    // Only the first line is compared, which holds format, mode, width and height; the 200 rows of
    // pixels after it are left out.
    EXPECT_EQ(description.substr(0, description.find('\n')), "BMP P 300 200");
}

TEST(PilInterop, OneBitImagesMadeThereLoadHere) {
    const std::string path = TempPath("drawn.bmp");
    // The script takes the path from sys.argv[1] and the rows from sys.argv[2:], so the path has
    // to come first.
    std::vector<std::string> args{path};
    args.insert(args.end(), kSignature.begin(), kSignature.end());
    const PythonRun run = RunPython(kDraw, args);
    // A failed script ends the test here, since there would be no new file to load.
    ASSERT_EQ(run.exitCode, 0) << "/usr/bin/python3 with PIL (Debian's python3-pil) is needed: "
                               << run.output;

    CMonoDib image;
    ASSERT_EQ(LoadBmpFile(path, image), BmpStatus::Ok);
    EXPECT_EQ(PictureOf(image), kSignature);
    EXPECT_EQ(image.GetColor(0), kColorBlack);
    // The top byte of a colour entry is not part of the colour, so it is masked off before
    // comparing.
    EXPECT_EQ(image.GetColor(1) & 0x00FFFFFF, kColorWhite);
}

} // namespace
} // namespace corvane::testing
