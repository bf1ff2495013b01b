#include "bmp_codec.h"

namespace corvane::bmp {
namespace {

// A cursor over fixed-size header bytes; each field takes the next bytes in order.
template <typename Bytes> class FieldCursor {
public:
    explicit FieldCursor(Bytes bytes) : bytes_(bytes) {}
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
    BmpFileHeader h;
    h.bfType = LoadWord(in.Next<2>());
    h.bfSize = LoadDword(in.Next<4>());
    h.bfReserved1 = LoadWord(in.Next<2>());
    h.bfReserved2 = LoadWord(in.Next<2>());
    h.bfOffBits = LoadDword(in.Next<4>());
    return h;
}

BmpInfoHeader DecodeInfoHeader(std::span<const BYTE, kBmpInfoHeaderSize> bytes) {
    FieldCursor<std::span<const BYTE>> in(bytes);
    BmpInfoHeader h;
    h.biSize = LoadDword(in.Next<4>());
    h.biWidth = LONG(LoadDword(in.Next<4>()));
    h.biHeight = LONG(LoadDword(in.Next<4>()));
    h.biPlanes = LoadWord(in.Next<2>());
    h.biBitCount = LoadWord(in.Next<2>());
    h.biCompression = LoadDword(in.Next<4>());
    h.biSizeImage = LoadDword(in.Next<4>());
    h.biXPelsPerMeter = LONG(LoadDword(in.Next<4>()));
    h.biYPelsPerMeter = LONG(LoadDword(in.Next<4>()));
    h.biClrUsed = LoadDword(in.Next<4>());
    h.biClrImportant = LoadDword(in.Next<4>());
    return h;
}

std::array<BYTE, kBmpFileHeaderSize> EncodeFileHeader(const BmpFileHeader& h) {
    std::array<BYTE, kBmpFileHeaderSize> bytes{};
    FieldCursor<std::span<BYTE>> out(bytes);
    StoreWord(out.Next<2>(), h.bfType);
    StoreDword(out.Next<4>(), h.bfSize);
    StoreWord(out.Next<2>(), h.bfReserved1);
    StoreWord(out.Next<2>(), h.bfReserved2);
    StoreDword(out.Next<4>(), h.bfOffBits);
    return bytes;
}

std::array<BYTE, kBmpInfoHeaderSize> EncodeInfoHeader(const BmpInfoHeader& h) {
    std::array<BYTE, kBmpInfoHeaderSize> bytes{};
    FieldCursor<std::span<BYTE>> out(bytes);
    StoreDword(out.Next<4>(), h.biSize);
    StoreDword(out.Next<4>(), DWORD(h.biWidth));
    StoreDword(out.Next<4>(), DWORD(h.biHeight));
    StoreWord(out.Next<2>(), h.biPlanes);
    StoreWord(out.Next<2>(), h.biBitCount);
    StoreDword(out.Next<4>(), h.biCompression);
    StoreDword(out.Next<4>(), h.biSizeImage);
    StoreDword(out.Next<4>(), DWORD(h.biXPelsPerMeter));
    StoreDword(out.Next<4>(), DWORD(h.biYPelsPerMeter));
    StoreDword(out.Next<4>(), h.biClrUsed);
    StoreDword(out.Next<4>(), h.biClrImportant);
    return bytes;
}

} // namespace corvane::bmp
