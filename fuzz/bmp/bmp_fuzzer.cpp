/*
 * Feeds the same input to two bitmap readers and aborts when a monochrome image that was accepted
 * does not survive being written and read again. Input that a reader refuses is a normal outcome.
 * The other bitmap class is only driven through reading, attaching and writing, with no
 * comparison.
 */
#include "corvane/bitmap/dib.h"
#include "corvane/bitmap/mono_dib.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

std::vector<BYTE> Written(CMonoDib& image) {
    std::ostringstream out;
    image.WriteBmp(out);
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

// An image that loads must write a file that loads back with the same pixels and writes identically.
void CheckMonoDibRoundTrip(std::span<const BYTE> data) {
    CMonoDib image;
    if (image.ReadBmp(data) != corvane::BmpStatus::Ok)
        return;
    const std::vector<BYTE> file = Written(image);
    CMonoDib reread;
    if (reread.ReadBmp(file) != corvane::BmpStatus::Ok || reread.GetWidth() != image.GetWidth() ||
        reread.GetHeight() != image.GetHeight() ||
        !std::equal(reread.GetBits().begin(), reread.GetBits().end(), image.GetBits().begin(),
                    image.GetBits().end()) ||
        Written(reread) != file)
        std::abort();
    // Rows run from -1 to the height, both just outside the image; columns start at -1 and go in
    // steps of 7: -1, 6, 13 and so on.
    for (int row = -1; row <= image.GetHeight(); ++row)
        for (int column = -1; column <= image.GetWidth(); column += 7)
            (void)image.IsBlack(row, column);
}

void CheckDib(std::span<const BYTE> data) {
    CDib dib;
    std::ostringstream out;
    if (dib.Read(data) == corvane::DibStatus::Ok)
        dib.Write(out);
    std::vector<BYTE> packed(data.begin(), data.end());
    CDib attached;
    if (attached.AttachMemory(packed))
        attached.Write(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const BYTE> bytes(data, size);
    CheckMonoDibRoundTrip(bytes);
    CheckDib(bytes);
    return 0;
}
