// A general device-independent bitmap, used to hand a blank or a scanned image to the bitmap stage as a
// BMP file.
#pragma once

#include "corvane/bitmap/bmp_headers.h"

#include <iosfwd>
#include <span>
#include <vector>

namespace corvane {

// The outcome of reading or writing a CDib; DibStatusMessage gives the text the user is shown.
enum class DibStatus { Ok, WriteError, ShortRead, NotBitmap, ReadError };
const char* DibStatusMessage(DibStatus status);

} // namespace corvane

class CDib {
public:
    CDib() = default;
    // A blank DIB: colour table all black, pixels all zero.
    CDib(int width, int height, int bitCount);
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Takes a packed DIB (40-byte header, colour table, pixel bits) that stays the caller's and must
    // outlive this object; a computed image size is written into its header. FALSE, leaving this object
    // empty, when the header is not the 40-byte one or the parts it describes do not fit in `packed`.
    BOOL AttachMemory(std::span<BYTE> packed);
    corvane::DibStatus Write(std::ostream& file) const;
    corvane::DibStatus Read(std::span<const BYTE> file);
    void Empty();

    BOOL IsEmpty() const { return header_.empty(); }
    corvane::BmpInfoHeader GetInfoHeader() const;
    int GetColorTableEntries() const { return entries_; }
    DWORD GetImageSize() const { return imageSize_; }

private:
    void Take(std::span<BYTE> header, std::span<BYTE> image, int entries, DWORD imageSize);

    std::vector<BYTE> ownedHeader_; // header and colour table, with the bits when they follow
    std::vector<BYTE> ownedImage_;  // pixel bits read apart from the header
    std::span<BYTE> header_;
    std::span<BYTE> image_;
    DWORD imageSize_ = 0;
    int entries_ = 0;
};

namespace corvane {

// File New: a blank one-bit image of the chosen size, as a BMP file.
DibStatus WriteBlankBmp(std::ostream& file, int width, int height);
// Scanner: the packed DIB a scan delivered, as a BMP file.
DibStatus WriteScannedBmp(std::ostream& file, std::span<BYTE> packedDib);

} // namespace corvane
