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

BITMAPFILEHEADER DecodeFileHeader(std::span<const BYTE, BMP_FILE_HEADER_SIZE> bytes);
BITMAPINFOHEADER DecodeInfoHeader(std::span<const BYTE, BMP_INFO_HEADER_SIZE> bytes);
std::array<BYTE, BMP_FILE_HEADER_SIZE> EncodeFileHeader(const BITMAPFILEHEADER& header);
std::array<BYTE, BMP_INFO_HEADER_SIZE> EncodeInfoHeader(const BITMAPINFOHEADER& header);

// Bytes of one stored row of `bitCount` bits per pixel: rows are padded to 32 bits. Computed in 64 bits
// so that no header value can overflow it; negative widths give a negative size.
constexpr int64_t RowBytes(int64_t bitCount, int64_t width) {
    return (bitCount * width + 31) / 32 * 4;
}

} // namespace corvane::bmp
