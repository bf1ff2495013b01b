// A cursor over outside bytes that proves every read is inside them before it happens.
#pragma once

#include "corvane/base/types.h"

#include <cstring>
#include <span>
#include <string_view>

namespace corvane::services {

class ByteReader {
public:
    explicit ByteReader(std::span<const BYTE> bytes) : bytes_(bytes) {}

    size_t position() const { return position_; }
    size_t left() const { return bytes_.size() - position_; }

    // Little-endian numbers; false (and nothing moved) when the bytes run out.
    bool readWord(WORD& value) { return readLittleEndian(value); }
    bool readDword(ULONG& value) { return readLittleEndian(value); }
    // The next `count` bytes.
    bool take(size_t count, std::span<const BYTE>& out) {
        if (count > left())
            return false;
        out = bytes_.subspan(position_, count);
        position_ += count;
        return true;
    }
    bool skip(size_t count) {
        std::span<const BYTE> ignored;
        return take(count, ignored);
    }
    // Whether the next bytes are `text` (without its terminator); moves past them when they are.
    bool skipIfNext(std::string_view text) {
        if (text.size() > left() || std::memcmp(bytes_.data() + position_, text.data(), text.size()) != 0)
            return false;
        position_ += text.size();
        return true;
    }

private:
    template <class T> bool readLittleEndian(T& value) {
        std::span<const BYTE> raw;
        if (!take(sizeof(T), raw))
            return false;
        value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value = T(value | T(raw[i]) << (8 * i));
        return true;
    }

    std::span<const BYTE> bytes_;
    size_t position_ = 0;
};

} // namespace corvane::services
