// One scanned frame turned into the packed 1-bit DIB the editor takes: a 40-byte header, a colour table
// of black then white, rows bottom-up and 4-byte aligned, ink as entry 0. The backend's own account of
// the frame is outside input: it is checked before anything is allocated, and bytes that do not add up to
// the frame it announced give no image.
#pragma once

#include "corvane/base/types.h"

#include <optional>
#include <span>
#include <vector>

namespace corvane::twain {

// What the backend says a frame holds.
struct FrameLayout {
    bool gray = true;      // a single gray frame; colour and multi-pass frames are refused
    int depth = 1;         // 1: bit 1 is black; 8: values below 128 are black
    int bytesPerLine = 0;  // bytes the backend sends per line, at least what its pixels need
    int pixelsPerLine = 0; // 1 to kMaxFrameSide
    int lines = 0;         // 1 to kMaxFrameSide, or -1 when the length is not known before the end
    int dotsPerInch = 0;   // 0 when not known
};

inline constexpr int kMaxFrameSide = 32000;
// A line longer than this is not believed whatever its pixels (two bytes a pixel at the widest).
inline constexpr int kMaxFrameBytesPerLine = 2 * kMaxFrameSide;

class ScannedFrame {
public:
    // FALSE when the layout is not one the editor can take; nothing is allocated then.
    bool Begin(const FrameLayout& layout);
    // The next bytes as they arrive; FALSE once they go beyond the frame (more lines than announced, or
    // than kMaxFrameSide when the length is not known). A refused frame stays refused.
    bool Add(std::span<const BYTE> bytes);
    // The packed DIB; nothing when the frame was refused, is short of its lines, ends inside a line or
    // holds no line at all.
    std::optional<std::vector<BYTE>> Finish();

private:
    void TakeLine();

    FrameLayout m_layout;
    bool m_refused = true;
    int m_rowBytes = 0;       // one packed 1-bit row of the DIB
    std::vector<BYTE> m_line; // the line being received
    std::vector<BYTE> m_rows; // packed rows, top row first
    int m_lineCount = 0;
};

} // namespace corvane::twain
