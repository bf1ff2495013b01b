// Reading and writing the 1-bit image as a BMP file. The reader proves every field before it uses it.
#include "bmp_codec.h"
#include "corvane/base/little_endian.h"
#include "corvane/bitmap/mono_dib.h"

#include <ostream>

namespace bmp = corvane::bmp;
using corvane::BmpFileHeader;
using corvane::BmpInfoHeader;
using corvane::BmpStatus;
using corvane::kBmpFileHeaderSize;
using corvane::kBmpInfoHeaderSize;
using corvane::kBmpMagic;
using corvane::kBmpUncompressed;
using corvane::kMaxImageSide;
using corvane::loadDword;

namespace {

// Information headers other tools write: the plain one and its two longer successors, whose extra
// fields (colour masks, colour space) mean nothing to an uncompressed two-colour image.
bool IsKnownInfoHeaderSize(DWORD size) {
    return size == 40 || size == 108 || size == 124;
}

// A colour count from biClrUsed as the editor counts it: its low 16 bits, 2 when it is zero.
int MonochromeColorCount(const BmpInfoHeader& info) {
    return info.biClrUsed != 0 ? int(info.biClrUsed & 0xFFFF) : 2;
}

BmpStatus CheckSize(LONG width, LONG height) {
    if (width < 1 || height < 1)
        return BmpStatus::SizeOutOfRange;
    if (width > kMaxImageSide || height > kMaxImageSide)
        return BmpStatus::TooLarge;
    return BmpStatus::Ok;
}

} // namespace

BmpStatus CMonoDib::ReadBmp(std::span<const BYTE> file) {
    *this = CMonoDib();
    if (file.size() < kBmpFileHeaderSize + 4)
        return BmpStatus::NotBmp;
    const BmpFileHeader fileHeader = bmp::DecodeFileHeader(file.first<kBmpFileHeaderSize>());
    if (fileHeader.bfType != kBmpMagic)
        return BmpStatus::NotBmp;
    const auto afterFileHeader = file.subspan(kBmpFileHeaderSize);
    const DWORD headerSize = loadDword(afterFileHeader.first<4>().data());
    if (!IsKnownInfoHeaderSize(headerSize) || afterFileHeader.size() < headerSize)
        return BmpStatus::NotBmp;
    BmpInfoHeader info = bmp::DecodeInfoHeader(afterFileHeader.first<kBmpInfoHeaderSize>());
    if (info.biBitCount != 1 || MonochromeColorCount(info) != 2)
        return BmpStatus::NotMonochrome;
    if (info.biCompression != kBmpUncompressed)
        return BmpStatus::NotBmp;
    if (const BmpStatus size = CheckSize(info.biWidth, info.biHeight); size != BmpStatus::Ok)
        return size;

    // The pixel rows start at bfOffBits, which may leave a gap after the colour table but never overlap it.
    const uint64_t paletteOffset = kBmpFileHeaderSize + uint64_t(headerSize);
    const uint64_t paletteEnd = paletteOffset + 8;
    const uint64_t bitsSize = uint64_t(bmp::RowBytes(1, info.biWidth)) * uint64_t(info.biHeight);
    if (fileHeader.bfOffBits < paletteEnd || fileHeader.bfOffBits > file.size() ||
        file.size() - fileHeader.bfOffBits < bitsSize)
        return BmpStatus::NotBmp;

    fileHeader_ = fileHeader;
    info.biSize = kBmpInfoHeaderSize;
    info_ = info;
    for (std::size_t i = 0; i < colors_.size(); ++i)
        colors_[i] = loadDword(file.subspan(paletteOffset + 4 * i).first<4>().data());
    const auto bits = file.subspan(fileHeader.bfOffBits, bitsSize);
    bits_.assign(bits.begin(), bits.end());
    valid_ = true;
    return BmpStatus::Ok;
}

BOOL CMonoDib::WriteBmp(std::ostream& file) {
    if (!valid_)
        return FALSE;
    const DWORD imageSize = DWORD(bits_.size());
    info_.biSizeImage = imageSize;
    const DWORD blockLength = info_.biSize + DWORD(GetPaletteSize()) + imageSize;
    fileHeader_.bfType = kBmpMagic;
    fileHeader_.bfSize = blockLength + kBmpFileHeaderSize;
    fileHeader_.bfReserved1 = 0;
    fileHeader_.bfReserved2 = 0;
    fileHeader_.bfOffBits = info_.biSize + DWORD(GetPaletteSize()) + kBmpFileHeaderSize;

    const auto put = [&file](std::span<const BYTE> bytes) {
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    put(bmp::EncodeFileHeader(fileHeader_));
    put(bmp::EncodeInfoHeader(info_));
    for (const DWORD color : colors_) {
        std::array<BYTE, 4> entry;
        corvane::storeDword(entry.data(), color);
        put(entry);
    }
    put(bits_);
    return TRUE;
}
