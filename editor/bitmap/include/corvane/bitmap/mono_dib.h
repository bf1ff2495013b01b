// The editor's two-colour signature image: header, two-entry colour table and bottom-up 1-bit pixel rows.
#pragma once

#include "corvane/bitmap/bmp_headers.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

namespace corvane {

// Why a BMP file was refused. The editor shows, for each: NotBmp "Cannot load or file is not BMP type",
// NotMonochrome "Bitmap is not a black\white file", SizeOutOfRange string 4, TooLarge
// kImageTooLargeMessage; CannotOpen is the failure to open the file itself.
enum class BmpStatus { Ok, NotBmp, NotMonochrome, SizeOutOfRange, TooLarge, CannotOpen };

// Zoom limits and scroll sizes are computed as 32000 / side; larger sides would divide by zero there.
inline constexpr int kMaxImageSide = 32000;
inline constexpr const char* kImageTooLargeMessage =
    "The image is too large to edit: its width and height may be at most 32000 pixels.";

// Colour-table values the editor uses (0x00RRGGBB, as an RGBQUAD reads little-endian).
inline constexpr DWORD kColorBlack = 0x00000000;
inline constexpr DWORD kColorWhite = 0x00FFFFFF;
inline constexpr DWORD kColorHighlight = 0x00CADC66;

} // namespace corvane

// Pixels are addressed (row, column) with row 0 at the top. Bit 0 is ink (colour entry 0), bit 1 is
// background (entry 1). Every pixel access outside the image reads background and writes nothing.
class CMonoDib {
public:
    CMonoDib() = default;

    // A new image of the given size with all pixels background; header, colour table and file-header
    // fields come from `source`. Negative sizes are taken as 0.
    static CMonoDib Blank(const CMonoDib& source, int width, int height);
    // The part of `source` between the columns and rows given, widened on the left to a whole byte, for
    // drawing the visible part of a zoomed image. Columns and rows outside `source` are background.
    static CMonoDib SubImage(const CMonoDib& source, int left, int top, int right, int bottom);

    BOOL IsValid() const { return valid_; }
    void Clear();

    int GetWidth() const { return info_.biWidth; }
    int GetHeight() const { return info_.biHeight; }
    static int GetRowBytes(int width) { return (width + 31) / 32 * 4; }
    int GetColorCount() const;
    int GetPaletteSize() const { return GetColorCount() * 4; }
    // Size of the image, or of an image of another size, as a BMP file.
    uint64_t GetFileSize() const { return GetFileSizeFor(GetWidth(), GetHeight()); }
    uint64_t GetFileSizeFor(int width, int height) const;

    const corvane::BmpInfoHeader& GetInfoHeader() const { return info_; }
    const corvane::BmpFileHeader& GetFileHeader() const { return fileHeader_; }
    DWORD GetColor(int index) const { return colors_[index & 1]; }
    // The stored rows, bottom row first, GetRowBytes(width) bytes each.
    std::span<const BYTE> GetBits() const { return bits_; }

    // A row equal to the height is taken as the last row.
    BOOL IsBlack(int row, int column) const { return InkAt(ClampRow(row), column); }
    void SetInk(int row, int column) { SetPixel(ClampRow(row), column, true); }
    void SetBackground(int row, int column) { SetPixel(ClampRow(row), column, false); }
    void TogglePixel(int row, int column);
    // Rows y1 to y2 - 1 and columns x1 to x2 - 1 become background or ink; row 0 and column 0 never.
    void FillRect(int x1, int y1, int x2, int y2, BOOL background);
    // A square pen of size 3, 6 or 9 whose bottom-right pixel is (row, column).
    void StampInk(int size, int row, int column) { Stamp(size, row, column, true); }
    void StampBackground(int size, int row, int column) { Stamp(size, row, column, false); }

    // Reads a whole BMP file. Any refusal leaves the image empty.
    corvane::BmpStatus ReadBmp(std::span<const BYTE> file);
    // FALSE for an empty image; stream errors are left in the stream's state for the caller.
    BOOL WriteBmp(std::ostream& file);

    void SetInkBlack() { colors_[0] = corvane::kColorBlack; }
    void SetBackgroundWhite() { colors_[1] = corvane::kColorWhite; }
    void HighlightInk() { colors_[0] = corvane::kColorHighlight; }
    void HighlightBackground() { colors_[1] = corvane::kColorHighlight; }

    // Whole-image operations: this image is the target, made blank by the caller with the right size.
    void Rotate90(const CMonoDib& source);
    void Rotate180(const CMonoDib& source);
    void Rotate270(const CMonoDib& source);
    void FlipHorizontal(const CMonoDib& source);
    void FlipVertical(const CMonoDib& source);
    void RotateByAngle(const CMonoDib& source, float angle, int centreX, int centreY);
    void CopyInterior(const CMonoDib& source, int left, int top, int right, int bottom);
    void CopyWithMargins(const CMonoDib& source, SHORT top, SHORT left, SHORT right, SHORT bottom);
    void ScaleFrom(float factor, const CMonoDib& source) { ScaleFromXY(factor, factor, source); }
    void ScaleFromXY(float columnFactor, float rowFactor, const CMonoDib& source);

    // In-place operations.
    void Normalize();
    void Invert();
    void Thicken();
    void Thin();

private:
    int ClampRow(int row) const { return row == GetHeight() ? row - 1 : row; }
    bool Inside(int row, int column) const {
        return row >= 0 && column >= 0 && row < GetHeight() && column < GetWidth();
    }
    std::size_t ByteIndex(int row, int column) const {
        return std::size_t(GetHeight() - 1 - row) * GetRowBytes(GetWidth()) + std::size_t(column / 8);
    }
    static BYTE Mask(int column) { return BYTE(0x80 >> (column & 7)); }
    bool InkAt(int row, int column) const {
        return Inside(row, column) && !(bits_[ByteIndex(row, column)] & Mask(column));
    }
    void SetPixel(int row, int column, bool ink);
    void Stamp(int size, int row, int column, bool ink);
    void InvertAllBits();
    void WhitenBorder();
    void ResetHeaderImageSize();
    void SpreadPass(bool ink, int firstChanged);

    bool valid_ = false;
    corvane::BmpFileHeader fileHeader_;
    corvane::BmpInfoHeader info_;
    std::array<DWORD, 2> colors_{};
    std::vector<BYTE> bits_;
};
