// The hand-off DIB: blank construction, attaching a packed DIB, and BMP file reading and writing.
#include "corvane/bitmap/dib.h"

#include "bmp_codec.h"

#include <algorithm>
#include <optional>
#include <ostream>

namespace {

using corvane::bmp::LoadDword;

constexpr std::size_t kSizeImageOffset = 20;

// What a 40-byte information header says about the parts behind it.
struct DibLayout {
    int entries = 0;
    uint64_t imageSize = 0;
    uint64_t ColorTableBytes() const { return uint64_t(entries) * 4; }
};

int ColorTableEntries(const BITMAPINFOHEADER& info) {
    if (info.biClrUsed != 0)
        return info.biClrUsed > 0xFFFFFF ? -1 : int(info.biClrUsed);
    switch (info.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// The layout of a header whose first 40 bytes are present, or nothing when it is not the 40-byte
// header or its sizes cannot be those of a bitmap.
std::optional<DibLayout> Measure(std::span<const BYTE> header) {
    if (header.size() < BMP_INFO_HEADER_SIZE)
        return std::nullopt;
    const BITMAPINFOHEADER info = corvane::bmp::DecodeInfoHeader(header.first<BMP_INFO_HEADER_SIZE>());
    if (info.biSize != BMP_INFO_HEADER_SIZE)
        return std::nullopt;
    DibLayout layout;
    layout.entries = ColorTableEntries(info);
    if (layout.entries < 0)
        return std::nullopt;
    if (info.biSizeImage != 0) {
        layout.imageSize = info.biSizeImage;
    } else {
        const int64_t rowBytes = corvane::bmp::RowBytes(info.biBitCount, info.biWidth);
        const int64_t rows = info.biHeight;
        if (rowBytes < 0 || rows < 0 || (rowBytes != 0 && rows > int64_t(UINT32_MAX) / rowBytes))
            return std::nullopt;
        layout.imageSize = uint64_t(rowBytes * rows);
    }
    return layout;
}

BITMAPINFOHEADER BlankHeader(int width, int height, int bitCount) {
    BITMAPINFOHEADER info;
    info.biSize = BMP_INFO_HEADER_SIZE;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = WORD(bitCount);
    info.biCompression = BI_RGB;
    return info;
}

} // namespace

const char* DibStatusMessage(DibStatus status) {
    switch (status) {
    case DibStatus::Ok:
        return "";
    case DibStatus::WriteError:
        return "write error";
    case DibStatus::ShortRead:
        return "read error 1";
    case DibStatus::NotBitmap:
        return "Invalid bitmap file";
    case DibStatus::ReadError:
        return "Read error 1";
    }
    return "";
}

// The block is header, colour table and pixels, all zero: a one-bit blank has two black entries.
CDib::CDib(int width, int height, int bitCount) {
    BITMAPINFOHEADER info = BlankHeader(width, height, bitCount);
    const auto encoded = corvane::bmp::EncodeInfoHeader(info);
    const std::optional<DibLayout> layout = Measure(encoded);
    if (!layout)
        return;
    info.biSizeImage = DWORD(layout->imageSize);
    info.biClrImportant = DWORD(layout->entries);
    const auto header = corvane::bmp::EncodeInfoHeader(info);
    ownedHeader_.assign(header.size() + layout->ColorTableBytes() + layout->imageSize, 0);
    std::copy(header.begin(), header.end(), ownedHeader_.begin());
    const std::size_t bitsOffset = header.size() + layout->ColorTableBytes();
    Take(ownedHeader_, std::span(ownedHeader_).subspan(bitsOffset), layout->entries, info.biSizeImage);
}

void CDib::Take(std::span<BYTE> header, std::span<BYTE> image, int entries, DWORD imageSize) {
    header_ = header.first(BMP_INFO_HEADER_SIZE + std::size_t(entries) * 4);
    image_ = image.first(imageSize);
    entries_ = entries;
    imageSize_ = imageSize;
    corvane::bmp::StoreDword(header_.subspan(kSizeImageOffset).first<4>(), imageSize);
}

void CDib::Empty() {
    ownedHeader_.clear();
    ownedImage_.clear();
    header_ = {};
    image_ = {};
    imageSize_ = 0;
    entries_ = 0;
}

BITMAPINFOHEADER CDib::GetInfoHeader() const {
    if (header_.empty())
        return {};
    return corvane::bmp::DecodeInfoHeader(header_.first<BMP_INFO_HEADER_SIZE>());
}

BOOL CDib::AttachMemory(std::span<BYTE> packed) {
    Empty();
    const std::optional<DibLayout> layout = Measure(packed);
    if (!layout)
        return FALSE;
    const uint64_t bitsOffset = BMP_INFO_HEADER_SIZE + layout->ColorTableBytes();
    if (bitsOffset > packed.size() || packed.size() - bitsOffset < layout->imageSize)
        return FALSE;
    Take(packed, packed.subspan(bitsOffset), layout->entries, DWORD(layout->imageSize));
    return TRUE;
}

// The header and colour table and then the pixels, wherever they are kept, behind a file header.
DibStatus CDib::Write(std::ostream& file) const {
    if (header_.empty())
        return DibStatus::WriteError;
    BITMAPFILEHEADER fileHeader;
    fileHeader.bfType = BMP_MAGIC;
    fileHeader.bfSize = DWORD(header_.size() + image_.size() + BMP_FILE_HEADER_SIZE);
    fileHeader.bfOffBits = DWORD(header_.size() + BMP_FILE_HEADER_SIZE);
    const auto put = [&file](std::span<const BYTE> bytes) {
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    put(corvane::bmp::EncodeFileHeader(fileHeader));
    put(header_);
    put(image_);
    file.flush();
    return file ? DibStatus::Ok : DibStatus::WriteError;
}

DibStatus CDib::Read(std::span<const BYTE> file) {
    Empty();
    if (file.size() < BMP_FILE_HEADER_SIZE)
        return DibStatus::ShortRead;
    const BITMAPFILEHEADER fileHeader = corvane::bmp::DecodeFileHeader(file.first<BMP_FILE_HEADER_SIZE>());
    if (fileHeader.bfType != BMP_MAGIC)
        return DibStatus::NotBitmap;
    const auto rest = file.subspan(BMP_FILE_HEADER_SIZE);
    if (fileHeader.bfOffBits < BMP_FILE_HEADER_SIZE ||
        fileHeader.bfOffBits - BMP_FILE_HEADER_SIZE > rest.size())
        return DibStatus::ReadError;
    const auto headerBlock = rest.first(fileHeader.bfOffBits - BMP_FILE_HEADER_SIZE);
    const auto pixels = rest.subspan(headerBlock.size());
    const std::optional<DibLayout> layout = Measure(headerBlock);
    if (!layout || BMP_INFO_HEADER_SIZE + layout->ColorTableBytes() > headerBlock.size() ||
        layout->imageSize > pixels.size())
        return DibStatus::ReadError;
    ownedHeader_.assign(headerBlock.begin(), headerBlock.end());
    ownedImage_.assign(pixels.begin(), pixels.begin() + std::ptrdiff_t(layout->imageSize));
    Take(ownedHeader_, ownedImage_, layout->entries, DWORD(layout->imageSize));
    return DibStatus::Ok;
}

namespace corvane {

DibStatus WriteBlankBmp(std::ostream& file, int width, int height) {
    const CDib blank(width, height, 1);
    return blank.IsEmpty() ? DibStatus::WriteError : blank.Write(file);
}

DibStatus WriteScannedBmp(std::ostream& file, std::span<BYTE> packedDib) {
    CDib scanned;
    if (!scanned.AttachMemory(packedDib))
        return DibStatus::NotBitmap;
    return scanned.Write(file);
}

} // namespace corvane
