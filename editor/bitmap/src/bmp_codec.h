// Little-endian bytes of the BMP headers and colour tables: decoding from bytes already proven present,
// encoding into fixed-size arrays.
#pragma once

#include "corvane/bitmap/bmp_headers.h"

#include <array>
#include <cstddef>
#include <span>

namespace corvane::bmp {

inline WORD LoadWord(std::span<const BYTE, 2> b) {
    return WORD(b[0] | b[1] << 8);
}
inline DWORD LoadDword(std::span<const BYTE, 4> b) {
    return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
}
inline void StoreWord(std::span<BYTE, 2> b, WORD v) {
    b[0] = BYTE(v);
    b[1] = BYTE(v >> 8);
}
inline void StoreDword(std::span<BYTE, 4> b, DWORD v) {
    for (int i = 0; i < 4; ++i)
        b[i] = BYTE(v >> (8 * i));
}

BmpFileHeader DecodeFileHeader(std::span<const BYTE, kBmpFileHeaderSize> bytes);
BmpInfoHeader DecodeInfoHeader(std::span<const BYTE, kBmpInfoHeaderSize> bytes);
std::array<BYTE, kBmpFileHeaderSize> EncodeFileHeader(const BmpFileHeader& header);
std::array<BYTE, kBmpInfoHeaderSize> EncodeInfoHeader(const BmpInfoHeader& header);

// Bytes of one stored row of `bitCount` bits per pixel: rows are padded to 32 bits. Computed in 64 bits
// so that no header value can overflow it; negative widths give a negative size.
constexpr int64_t RowBytes(int64_t bitCount, int64_t width) {
    return (bitCount * width + 31) / 32 * 4;
}

} // namespace corvane::bmp
