/*
 * Draws test images from text and turns traced outlines back into text, so that a test can compare
 * a trace with the picture it came from.
 */
#include "test_pictures.h"

#include <algorithm>
#include <random>

namespace corvane::testing {

TestImage ImageFrom(const Picture& picture) {
    TestImage image;
    image.height = int(picture.size());
    image.width = image.height ? int(picture[0].size()) : 0;
    // Rows are padded to whole 32-bit words: a width of 33 takes 8 bytes. The width comes from the
    // first row, and the others must be at least as long.
    image.rowBytes = (std::size_t(image.width) + 31) / 32 * 4;
    image.rows.assign(image.rowBytes * std::size_t(image.height), 0xFF);
    for (int y = 0; y < image.height; ++y) {
        // Row 0 of the picture goes last in memory. Ink is a cleared bit, highest bit first: x = 9
        // clears 0x40 in byte 1.
        uint8_t* row = &image.rows[std::size_t(image.height - 1 - y) * image.rowBytes];
        for (int x = 0; x < image.width; ++x)
            if (picture[std::size_t(y)][std::size_t(x)] == '#')
                row[std::size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
    }
    return image;
}

Picture RandomPicture(unsigned seed, int width, int height, int percent) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> roll(0, 99);
    Picture picture(std::size_t(height), std::string(std::size_t(width), '.'));
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x)
            if (roll(random) < percent)
                picture[std::size_t(y)][std::size_t(x)] = '#';
    return picture;
}

Picture FillOutlines(const CTracedOutlineSet& set, int width, int height) {
    Picture picture(std::size_t(height), std::string(std::size_t(width), '.'));
    for (int y = 0; y < height; ++y) {
        std::vector<int> crossings;
        for (INT_PTR i = 0; i < set.GetCount(); ++i) {
            const COutlineRunArray& runs = set.GetOutline(i)->GetRuns();
            for (SHORT r = 0; r < runs.GetSize(); ++r) {
                const OutlineRun& run = runs[r];
                // Only vertical runs cross a row of pixels. The larger y is left out: a run
                // between y = 1 and y = 3 counts for rows 1 and 2.
                if (run.x0 == run.x1 && std::min(run.y0, run.y1) <= y && y < std::max(run.y0, run.y1))
                    crossings.push_back(run.x0);
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t c = 0; c + 1 < crossings.size(); c += 2)
            for (int x = crossings[c]; x < crossings[c + 1]; ++x)
                picture[std::size_t(y)][std::size_t(x)] = '#';
    }
    return picture;
}

} // namespace corvane::testing
