// A growing run of big-endian bytes, in which the font's tables and glyphs are laid out before they are
// written.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

// Seconds from 00:00 UTC on 1 January 1904 to the same moment of 1970.
inline constexpr int64_t kSecondsFrom1904To1970 = 2082844800;

struct BigEndianBytes {
    std::vector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v >> 8));
        u8(uint8_t(v));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v >> 16));
        u16(uint16_t(v));
    }
    void u64(uint64_t v) {
        u32(uint32_t(v >> 32));
        u32(uint32_t(v));
    }
    // A LONGDATETIME for `time` (seconds since 1970).
    void date(int64_t time) { u64(uint64_t(time + kSecondsFrom1904To1970)); }
    void text(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    void append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
};

} // namespace corvane
