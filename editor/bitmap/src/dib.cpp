// The hand-off DIB: blank construction, attaching a packed DIB, and BMP file reading and writing.
#include "corvane/bitmap/dib.h"

#include "bmp_codec.h"
#include "corvane/base/little_endian.h"

#include <algorithm>
#include <optional>
#include <ostream>

namespace bmp = corvane::bmp;
using corvane::BmpFileHeader;
using corvane::BmpInfoHeader;
using corvane::DibStatus;
using corvane::kBmpFileHeaderSize;
using corvane::kBmpInfoHeaderSize;
using corvane::kBmpMagic;
using corvane::kBmpUncompressed;

namespace {

// Where biSizeImage sits in the information header: after 4 + 4 + 4 + 2 + 2 + 4 bytes of earlier
// fields.
constexpr std::size_t kSizeImageOffset = 20;

// What a 40-byte information header says about the parts behind it.
struct DibLayout {
    int entries = 0;
    uint64_t imageSize = 0;
    uint64_t ColorTableBytes() const { return uint64_t(entries) * 4; }
};

// A stated colour count wins over the bit depth; a zero count means the full table for 1, 4 or 8
// bits and none for other depths. Counts above 0xFFFFFF give -1, which Measure refuses.
int ColorTableEntries(const BmpInfoHeader& info) {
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
    if (header.size() < kBmpInfoHeaderSize)
        return std::nullopt;
    const BmpInfoHeader info = bmp::DecodeInfoHeader(header.first<kBmpInfoHeaderSize>());
    if (info.biSize != kBmpInfoHeaderSize)
        return std::nullopt;
    DibLayout layout;
    layout.entries = ColorTableEntries(info);
    if (layout.entries < 0)
        return std::nullopt;
    // A stated image size is taken as it is, and AttachMemory and Read then compare it with the
    // bytes they hold. Only a zero is worked out from the sides.
    if (info.biSizeImage != 0) {
        layout.imageSize = info.biSizeImage;
    } else {
        const int64_t rowBytes = bmp::RowBytes(info.biBitCount, info.biWidth);
        const int64_t rows = info.biHeight;
        // Dividing instead of multiplying keeps the test itself from overflowing, and the product
        // then fits the 32-bit header field. A 1-bit image of 100 by 50 has 16-byte rows and so
        // 800 bytes; a negative height is refused here.
        if (rowBytes < 0 || rows < 0 || (rowBytes != 0 && rows > int64_t(UINT32_MAX) / rowBytes))
            return std::nullopt;
        layout.imageSize = uint64_t(rowBytes * rows);
    }
    return layout;
}

// Does not set the image size; the constructor fills it in once Measure has worked it out.
BmpInfoHeader BlankHeader(int width, int height, int bitCount) {
    BmpInfoHeader info;
    info.biSize = kBmpInfoHeaderSize;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = WORD(bitCount);
    info.biCompression = kBmpUncompressed;
    return info;
}

} // namespace

const char* corvane::DibStatusMessage(DibStatus status) {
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
    // Reached only by a value outside the enumeration, which gets the same empty text as Ok.
    return "";
}

// The block is header, colour table and pixels, all zero: a one-bit blank has two black entries.
CDib::CDib(int width, int height, int bitCount) {
    BmpInfoHeader info = BlankHeader(width, height, bitCount);
    const auto encoded = bmp::EncodeInfoHeader(info);
    // The header is encoded once to be measured and again below with the sizes filled in. Sides
    // that Measure refuses leave the object empty, which WriteBlankBmp checks for.
    const std::optional<DibLayout> layout = Measure(encoded);
    if (!layout)
        return;
    info.biSizeImage = DWORD(layout->imageSize);
    info.biClrImportant = DWORD(layout->entries);
    const auto header = bmp::EncodeInfoHeader(info);
    // One block holds everything: 100 by 50 at 1 bit takes 40 + 8 + 800 = 848 bytes, with the
    // pixels at offset 48. Both views point into this vector, so it must not be resized while they
    // are in use.
    ownedHeader_.assign(header.size() + layout->ColorTableBytes() + layout->imageSize, 0);
    std::copy(header.begin(), header.end(), ownedHeader_.begin());
    const std::size_t bitsOffset = header.size() + layout->ColorTableBytes();
    Take(ownedHeader_, std::span(ownedHeader_).subspan(bitsOffset), layout->entries, info.biSizeImage);
}

// The shared last step of construction, attaching and reading. Callers must already have proven
// that both spans are long enough, since first() does not check; surplus bytes behind either part
// are cut off.
void CDib::Take(std::span<BYTE> header, std::span<BYTE> image, int entries, DWORD imageSize) {
    header_ = header.first(kBmpInfoHeaderSize + std::size_t(entries) * 4);
    image_ = image.first(imageSize);
    entries_ = entries;
    imageSize_ = imageSize;
    // Stores the size in the header bytes themselves, so a header that said zero is written out
    // with the real size. For attached memory this changes the caller's buffer.
    corvane::storeDword(header_.subspan(kSizeImageOffset).first<4>().data(), imageSize);
}

void CDib::Empty() {
    ownedHeader_.clear();
    ownedImage_.clear();
    header_ = {};
    image_ = {};
    imageSize_ = 0;
    entries_ = 0;
}

BmpInfoHeader CDib::GetInfoHeader() const {
    if (header_.empty())
        return {};
    return bmp::DecodeInfoHeader(header_.first<kBmpInfoHeaderSize>());
}

// Keeps views into `packed` and copies nothing, so the buffer must outlive this object's use of
// it. The old content is dropped first, so a refused block leaves the object empty.
BOOL CDib::AttachMemory(std::span<BYTE> packed) {
    Empty();
    const std::optional<DibLayout> layout = Measure(packed);
    if (!layout)
        return FALSE;
    const uint64_t bitsOffset = kBmpInfoHeaderSize + layout->ColorTableBytes();
    // The offset is compared first because the subtraction after it would wrap round if the block
    // ended before the pixels.
    if (bitsOffset > packed.size() || packed.size() - bitsOffset < layout->imageSize)
        return FALSE;
    Take(packed, packed.subspan(bitsOffset), layout->entries, DWORD(layout->imageSize));
    return TRUE;
}

// The header and colour table and then the pixels, wherever they are kept, behind a file header.
DibStatus CDib::Write(std::ostream& file) const {
    if (header_.empty())
        return DibStatus::WriteError;
    BmpFileHeader fileHeader;
    fileHeader.bfType = kBmpMagic;
    // With two colours and 800 pixel bytes the header part is 48 bytes, so the file size is 48 +
    // 800 + 14 = 862 and the pixels start at 62.
    fileHeader.bfSize = DWORD(header_.size() + image_.size() + kBmpFileHeaderSize);
    fileHeader.bfOffBits = DWORD(header_.size() + kBmpFileHeaderSize);
    const auto put = [&file](std::span<const BYTE> bytes) {
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    put(bmp::EncodeFileHeader(fileHeader));
    put(header_);
    put(image_);
    // Flushing pushes buffered bytes out before the stream state is tested, so a late write
    // failure is still reported.
    file.flush();
    return file ? DibStatus::Ok : DibStatus::WriteError;
}

// Copies what it needs, so `file` may be released afterwards. Too few bytes for a file header give
// ShortRead, a wrong magic NotBitmap, and any later mismatch ReadError.
DibStatus CDib::Read(std::span<const BYTE> file) {
    Empty();
    if (file.size() < kBmpFileHeaderSize)
        return DibStatus::ShortRead;
    const BmpFileHeader fileHeader = bmp::DecodeFileHeader(file.first<kBmpFileHeaderSize>());
    if (fileHeader.bfType != kBmpMagic)
        return DibStatus::NotBitmap;
    const auto rest = file.subspan(kBmpFileHeaderSize);
    // The lower bound comes first so that the subtraction cannot wrap.
    if (fileHeader.bfOffBits < kBmpFileHeaderSize || fileHeader.bfOffBits - kBmpFileHeaderSize > rest.size())
        return DibStatus::ReadError;
    // Everything between the file header and bfOffBits counts as header block. It may be longer
    // than header and colour table; Take leaves the gap out of its view, so Write does not repeat
    // it.
    const auto headerBlock = rest.first(fileHeader.bfOffBits - kBmpFileHeaderSize);
    const auto pixels = rest.subspan(headerBlock.size());
    const std::optional<DibLayout> layout = Measure(headerBlock);
    if (!layout || kBmpInfoHeaderSize + layout->ColorTableBytes() > headerBlock.size() ||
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

// Attaches the block without copying and may fill in its size field. A refused layout returns
// before anything reaches the stream.
DibStatus WriteScannedBmp(std::ostream& file, std::span<BYTE> packedDib) {
    CDib scanned;
    if (!scanned.AttachMemory(packedDib))
        return DibStatus::NotBitmap;
    return scanned.Write(file);
}

} // namespace corvane
