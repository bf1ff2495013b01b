/*
 * Reads a whole file into memory and lets ReadBmp judge it; the image is emptied first, so a file
 * that cannot be opened leaves no old picture behind.
 */
#include "corvane/bitmap/bmp_file.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace corvane {

BmpStatus LoadBmpFile(const std::filesystem::path& path, CMonoDib& image) {
    image = CMonoDib();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return BmpStatus::CannotOpen;
    const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return BmpStatus::CannotOpen;
    return image.ReadBmp(bytes);
}

} // namespace corvane
