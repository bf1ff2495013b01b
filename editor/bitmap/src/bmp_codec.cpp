/*
 * Converts the two BMP headers between structs and their packed file bytes, 14 for the file header
 * and 40 for the information header. A cursor hands out consecutive slices, so the order of the
 * statements is the file layout: moving one shifts the fields after it. Going field by field keeps
 * struct padding out of the bytes. Values are not judged here; callers check them after decoding.
 */
#include "bmp_codec.h"

#include "corvane/base/little_endian.h"

namespace corvane::bmp {
namespace {

// A cursor over fixed-size header bytes; each field takes the next bytes in order.
template <typename Bytes> class FieldCursor {
public:
    explicit FieldCursor(Bytes bytes) : bytes_(bytes) {}
    // Returns the next N bytes as a fixed-size view into the caller's buffer, then moves on. The
    // widths asked for must not add up to more than the buffer holds.
    template <std::size_t N> auto Next() {
        auto field = bytes_.subspan(offset_).template first<N>();
        offset_ += N;
        return field;
    }

private:
    Bytes bytes_;
    std::size_t offset_ = 0;
};

} // namespace

BmpFileHeader DecodeFileHeader(std::span<const BYTE, kBmpFileHeaderSize> bytes) {
    FieldCursor<std::span<const BYTE>> in(bytes);
    // The widths 2 + 4 + 2 + 2 + 4 use up exactly the 14 bytes that the parameter type guarantees.
    BmpFileHeader h;
    h.bfType = loadWord(in.Next<2>().data());
    h.bfSize = loadDword(in.Next<4>().data());
    h.bfReserved1 = loadWord(in.Next<2>().data());
    h.bfReserved2 = loadWord(in.Next<2>().data());
    h.bfOffBits = loadDword(in.Next<4>().data());
    return h;
}

BmpInfoHeader DecodeInfoHeader(std::span<const BYTE, kBmpInfoHeaderSize> bytes) {
    FieldCursor<std::span<const BYTE>> in(bytes);
    BmpInfoHeader h;
    h.biSize = loadDword(in.Next<4>().data());
    // Signed fields are read as unsigned and then cast, so a negative height survives: 0xFFFFFF9C
    // becomes -100.
    h.biWidth = LONG(loadDword(in.Next<4>().data()));
    h.biHeight = LONG(loadDword(in.Next<4>().data()));
    h.biPlanes = loadWord(in.Next<2>().data());
    h.biBitCount = loadWord(in.Next<2>().data());
    h.biCompression = loadDword(in.Next<4>().data());
    h.biSizeImage = loadDword(in.Next<4>().data());
    h.biXPelsPerMeter = LONG(loadDword(in.Next<4>().data()));
    h.biYPelsPerMeter = LONG(loadDword(in.Next<4>().data()));
    h.biClrUsed = loadDword(in.Next<4>().data());
    h.biClrImportant = loadDword(in.Next<4>().data());
    return h;
}

std::array<BYTE, kBmpFileHeaderSize> EncodeFileHeader(const BmpFileHeader& h) {
    std::array<BYTE, kBmpFileHeaderSize> bytes{};
    // The cursor writes through to `bytes`, which must therefore outlive it; the fields follow the
    // same order as in decoding.
    FieldCursor<std::span<BYTE>> out(bytes);
    storeWord(out.Next<2>().data(), h.bfType);
    storeDword(out.Next<4>().data(), h.bfSize);
    storeWord(out.Next<2>().data(), h.bfReserved1);
    storeWord(out.Next<2>().data(), h.bfReserved2);
    storeDword(out.Next<4>().data(), h.bfOffBits);
    return bytes;
}

std::array<BYTE, kBmpInfoHeaderSize> EncodeInfoHeader(const BmpInfoHeader& h) {
    std::array<BYTE, kBmpInfoHeaderSize> bytes{};
    FieldCursor<std::span<BYTE>> out(bytes);
    storeDword(out.Next<4>().data(), h.biSize);
    // The cast keeps the bit pattern of a negative value, so decoding gives the same number back.
    storeDword(out.Next<4>().data(), DWORD(h.biWidth));
    storeDword(out.Next<4>().data(), DWORD(h.biHeight));
    storeWord(out.Next<2>().data(), h.biPlanes);
    storeWord(out.Next<2>().data(), h.biBitCount);
    storeDword(out.Next<4>().data(), h.biCompression);
    storeDword(out.Next<4>().data(), h.biSizeImage);
    storeDword(out.Next<4>().data(), DWORD(h.biXPelsPerMeter));
    storeDword(out.Next<4>().data(), DWORD(h.biYPelsPerMeter));
    storeDword(out.Next<4>().data(), h.biClrUsed);
    storeDword(out.Next<4>().data(), h.biClrImportant);
    return bytes;
}

} // namespace corvane::bmp
