/*
 * Collects a frame's bytes into lines, packs each full line to 1 bit a pixel and at the end builds
 * the DIB from the packed rows. Begin must accept a layout before Add or Finish can give anything.
 * A single refused flag carries failure through all three: Begin clears it only after every check,
 * Add sets it on excess data, and Finish sets it again so that a frame is handed out once.
 */
#include "corvane/devices/scanned_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvane::twain {

namespace {

constexpr int kInfoHeaderSize = 40;
constexpr int kColorTableSize = 8;

// Rounds up to whole 32-bit units: 32 pixels take 4 bytes, 33 take 8.
int PackedRowBytes(int width) {
    return (width + 31) / 32 * 4;
}

// The bytes one line of `layout` needs for its pixels.
int NeededLineBytes(const FrameLayout& layout) {
    return layout.depth == 1 ? (layout.pixelsPerLine + 7) / 8 : layout.pixelsPerLine;
}

bool IsInk(const FrameLayout& layout, const BYTE* line, int pixel) {
    if (layout.depth == 1)
        return (line[pixel / 8] & (0x80 >> (pixel % 8))) != 0;
    return line[pixel] < 128;
}

void PutLittleEndian(BYTE* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = BYTE(value >> (8 * i));
}

} // namespace

bool ScannedFrame::Begin(const FrameLayout& layout) {
    m_layout = layout;
    m_line.clear();
    m_rows.clear();
    m_lineCount = 0;
    // Set before the checks, so each early return leaves the frame refused.
    m_refused = true;
    if (!layout.gray || (layout.depth != 1 && layout.depth != 8))
        return false;
    if (layout.pixelsPerLine < 1 || layout.pixelsPerLine > kMaxFrameSide)
        return false;
    if (layout.lines != -1 && (layout.lines < 1 || layout.lines > kMaxFrameSide))
        return false;
    if (layout.bytesPerLine < NeededLineBytes(layout) || layout.bytesPerLine > kMaxFrameBytesPerLine)
        return false;
    m_rowBytes = PackedRowBytes(layout.pixelsPerLine);
    m_line.reserve(size_t(layout.bytesPerLine));
    m_refused = false;
    return true;
}

bool ScannedFrame::Add(std::span<const BYTE> bytes) {
    const int lineLimit = m_layout.lines == -1 ? kMaxFrameSide : m_layout.lines;
    while (!m_refused && !bytes.empty()) {
        // Tested only while bytes remain: a frame that ends exactly at its last line passes, and
        // one byte more refuses it.
        if (m_lineCount == lineLimit) {
            m_refused = true;
            break;
        }
        // Lines may be split across calls. With 10 bytes per line and 7 held, 8 new bytes give 3
        // to this line and 5 to the next.
        const size_t take = std::min(bytes.size(), size_t(m_layout.bytesPerLine) - m_line.size());
        m_line.insert(m_line.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(take));
        bytes = bytes.subspan(take);
        if (m_line.size() == size_t(m_layout.bytesPerLine))
            TakeLine();
    }
    return !m_refused;
}

// Packs the received line as a DIB row: a set bit is background, ink stays 0, the padding stays 0.
void ScannedFrame::TakeLine() {
    const size_t start = m_rows.size();
    m_rows.resize(start + size_t(m_rowBytes), 0);
    BYTE* row = m_rows.data() + start;
    // Bytes of the line past its last pixel are never looked at.
    for (int pixel = 0; pixel < m_layout.pixelsPerLine; ++pixel)
        if (!IsInk(m_layout, m_line.data(), pixel))
            row[pixel / 8] |= BYTE(0x80 >> (pixel % 8));
    m_line.clear();
    ++m_lineCount;
}

std::optional<std::vector<BYTE>> ScannedFrame::Finish() {
    const bool whole = !m_refused && m_line.empty() && m_lineCount > 0 &&
                       (m_layout.lines == -1 || m_lineCount == m_layout.lines);
    m_refused = true;
    if (!whole)
        return std::nullopt;
    const int height = m_lineCount;
    // No overflow: the largest frame is 4000 bytes by 32000 rows, 128,000,000 bytes.
    const uint32_t imageSize = uint32_t(m_rowBytes) * uint32_t(height);
    std::vector<BYTE> dib(kInfoHeaderSize + kColorTableSize + imageSize);
    BYTE* header = dib.data();
    // An inch is 0.0254 m, so 300 dpi gives 11811; an unknown 0 stays 0.
    const uint32_t pelsPerMeter = uint32_t(std::lround(m_layout.dotsPerInch / 0.0254));
    // Fields not written here, the compression at offset 16 among them, stay zero from the vector,
    // as does the black entry 0.
    PutLittleEndian(header + 0, kInfoHeaderSize, 4);
    PutLittleEndian(header + 4, uint32_t(m_layout.pixelsPerLine), 4);
    PutLittleEndian(header + 8, uint32_t(height), 4);
    PutLittleEndian(header + 12, 1, 2); // planes
    PutLittleEndian(header + 14, 1, 2); // bits per pixel
    PutLittleEndian(header + 20, imageSize, 4);
    PutLittleEndian(header + 24, pelsPerMeter, 4);
    PutLittleEndian(header + 28, pelsPerMeter, 4);
    PutLittleEndian(header + 32, 2, 4);                           // colours used
    PutLittleEndian(header + 36, 2, 4);                           // colours important
    PutLittleEndian(header + kInfoHeaderSize + 4, 0x00FFFFFF, 4); // entry 0 black, entry 1 white
    BYTE* bits = header + kInfoHeaderSize + kColorTableSize;
    for (int line = 0; line < height; ++line)
        std::memcpy(bits + size_t(height - 1 - line) * size_t(m_rowBytes),
                    m_rows.data() + size_t(line) * size_t(m_rowBytes), size_t(m_rowBytes));
    m_rows.clear();
    m_rows.shrink_to_fit();
    return dib;
}

} // namespace corvane::twain
