// The BMP headers as bytes: decoding from bytes already proven present, encoding into fixed-size arrays.
#pragma once

#include "corvane/bitmap/bmp_headers.h"

#include <array>
#include <cstddef>
#include <span>

namespace corvane::bmp {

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
