// Input: a 12-byte layout (flags: bit 0 colour, bit 1 adds 65536 to the bytes per line; depth; then bytes
// per line, pixels per line, lines and dpi as 16-bit values, lines 0xFFFF meaning "not known"), then
// pieces of frame bytes, each preceded by its length byte. Every image the conversion gives must open as
// the editor's two-colour image of the announced size.
#include "corvane/bitmap/dib.h"
#include "corvane/bitmap/mono_dib.h"
#include "corvane/devices/scanned_frame.h"

#include <cstdlib>
#include <sstream>

namespace {

int Read16(const uint8_t* at) {
    return at[0] | (at[1] << 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12)
        return 0;
    corvane::twain::FrameLayout layout;
    layout.gray = (data[0] & 1) == 0;
    layout.depth = data[1];
    layout.bytesPerLine = Read16(data + 2) | ((data[0] >> 1) & 1) << 16;
    layout.pixelsPerLine = Read16(data + 4);
    layout.lines = Read16(data + 6) == 0xFFFF ? -1 : Read16(data + 6);
    layout.dotsPerInch = Read16(data + 8);
    corvane::twain::ScannedFrame frame;
    if (!frame.Begin(layout))
        return 0;
    size_t at = 12;
    while (at < size) {
        const size_t piece = std::min<size_t>(data[at], size - at - 1);
        frame.Add(std::span<const BYTE>(data + at + 1, piece));
        at += 1 + piece;
    }
    std::optional<std::vector<BYTE>> dib = frame.Finish();
    if (!dib)
        return 0;
    std::ostringstream file;
    if (corvane::WriteScannedBmp(file, *dib) != corvane::DibStatus::Ok)
        std::abort();
    const std::string bytes = file.str();
    CMonoDib image;
    if (image.ReadBmp(std::span<const BYTE>(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size())) !=
            corvane::BmpStatus::Ok ||
        image.GetWidth() != layout.pixelsPerLine || image.GetColorCount() != 2 ||
        (layout.lines != -1 && image.GetHeight() != layout.lines))
        std::abort();
    return 0;
}
