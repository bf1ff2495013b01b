// The two headers at the front of a BMP file, as plain values with the fields' usual names; bmp_codec
// reads and writes their bytes. (The UI layer's drawing structures are separate: this library has no UI.)
#pragma once

#include "corvane/base/types.h"

namespace corvane {

// The 14-byte header in front of a BMP file.
struct BmpFileHeader {
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};

// The 40-byte information header of a device-independent bitmap.
struct BmpInfoHeader {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

inline constexpr WORD kBmpMagic = 0x4D42; // "BM"
inline constexpr DWORD kBmpFileHeaderSize = 14;
inline constexpr DWORD kBmpInfoHeaderSize = 40;
inline constexpr DWORD kBmpUncompressed = 0;

} // namespace corvane
