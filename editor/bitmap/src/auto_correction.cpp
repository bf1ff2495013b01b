/*
 * Scans the interior of a 1-bit image once, row by row from the top, erasing lone ink pixels and
 * bridging ink that meets the row below only at a corner. The counts of both changes go into a
 * report, which the formatter turns into text. Edits are made in the image being scanned, so later
 * pixels see earlier changes and the scan order affects the result.
 */
#include "corvane/bitmap/auto_correction.h"

#include <cstdio>

namespace corvane {

AutoCorrectionReport AutoCorrectBitmap(CMonoDib& image) {
    AutoCorrectionReport report;
    // Leaving out the outermost rows and columns keeps all eight neighbour reads inside the image;
    // a side shorter than 3 has no interior to scan.
    for (int row = 1; row <= image.GetHeight() - 2; ++row) {
        for (int column = 1; column <= image.GetWidth() - 2; ++column) {
            if (!image.IsBlack(row, column))
                continue;
            const auto ink = [&](int dr, int dc) { return image.IsBlack(row + dr, column + dc) != FALSE; };
            const bool upLeft = ink(-1, -1), left = ink(0, -1), downLeft = ink(1, -1), down = ink(1, 0);
            const bool downRight = ink(1, 1), right = ink(0, 1), upRight = ink(-1, 1), up = ink(-1, 0);
            if (!(upLeft || left || downLeft || down || downRight || right || upRight || up)) {
                image.SetBackground(row, column);
                ++report.isolated;
                continue;
            }
            // Ink at (5,5) and (6,4), with (5,4), (6,5) and (6,6) clear, puts ink at (5,4), so the
            // two pixels join along edges.
            if (!left && downLeft && !down && !downRight) {
                image.SetInk(row, column - 1);
                ++report.repaired;
            }
            if (!right && downRight && !down && !downLeft) {
                image.SetInk(row, column + 1);
                ++report.repaired;
            }
        }
    }
    return report;
}

std::string FormatAutoCorrectionReport(const AutoCorrectionReport& report) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "Deleted %u isolated bitmap Pixels ;\n%u cases of disconnections were repaired",
                  report.isolated, report.repaired);
    return text;
}

} // namespace corvane
