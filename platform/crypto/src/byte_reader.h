// Little-endian reading and writing of byte strings; a read never passes the end of what it was given.
#pragma once

#include "corvane/base/types.h"

#include <optional>
#include <span>
#include <vector>

namespace corvane::crypto {

// Walks a borrowed span from front to back without copying it, so the bytes must outlive the
// reader and the spans that bytes() and rest() return. at_ stays at or below bytes_.size(), which
// keeps left() from wrapping below zero. A read that finds too few bytes returns nothing and
// leaves at_ where it was.
class ByteReader {
public:
    explicit ByteReader(std::span<const BYTE> bytes) : bytes_(bytes) {}

    size_t left() const { return bytes_.size() - at_; }

    std::optional<DWORD> dword() {
        if (left() < 4)
            return std::nullopt;
        const BYTE* b = bytes_.data() + at_;
        at_ += 4;
        // Each byte is widened before its shift, since b[3] << 24 as an int could run into the
        // sign bit. The bytes 78 56 34 12 give 0x12345678.
        return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
    }
    std::optional<WORD> word() {
        if (left() < 2)
            return std::nullopt;
        const BYTE* b = bytes_.data() + at_;
        at_ += 2;
        return WORD(b[0] | b[1] << 8);
    }
    std::optional<BYTE> byte() {
        if (left() < 1)
            return std::nullopt;
        return bytes_[at_++];
    }
    std::optional<std::span<const BYTE>> bytes(size_t count) {
        if (left() < count)
            return std::nullopt;
        auto part = bytes_.subspan(at_, count);
        at_ += count;
        return part;
    }
    std::span<const BYTE> rest() {
        auto part = bytes_.subspan(at_);
        at_ = bytes_.size();
        return part;
    }

private:
    std::span<const BYTE> bytes_;
    size_t at_ = 0;
};

inline void putWord(std::vector<BYTE>& out, WORD value) {
    out.push_back(BYTE(value));
    out.push_back(BYTE(value >> 8));
}

inline void putDword(std::vector<BYTE>& out, DWORD value) {
    // Shifts of 0, 8, 16 and 24 send the lowest byte first, the order dword() reads back.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(BYTE(value >> shift));
}

inline void putBytes(std::vector<BYTE>& out, std::span<const BYTE> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace corvane::crypto
