// Little-endian numbers in byte strings, unaligned, as every stored and signed form lays them out: loads and
// stores at places the caller has proved to hold them, appends to a growing byte string, and a reader of
// outside bytes that proves each read is inside them before it happens.
#pragma once

#include "corvane/base/types.h"

#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corvane {

// The unsigned number T (of 1, 2, 4 or 8 bytes) in the first sizeof(T) bytes, low byte first.
template <class T> T loadLittleEndian(const BYTE* bytes) {
    static_assert(std::is_unsigned_v<T>);
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value = T(value | T(T(bytes[i]) << (8 * i)));
    return value;
}
template <class T> void storeLittleEndian(BYTE* bytes, T value) {
    static_assert(std::is_unsigned_v<T>);
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = BYTE(value >> (8 * i));
}

inline WORD loadWord(const BYTE* bytes) {
    return loadLittleEndian<WORD>(bytes);
}
inline DWORD loadDword(const BYTE* bytes) {
    return loadLittleEndian<DWORD>(bytes);
}
inline ULONGLONG loadQword(const BYTE* bytes) {
    return loadLittleEndian<ULONGLONG>(bytes);
}

inline void storeWord(BYTE* bytes, WORD value) {
    storeLittleEndian(bytes, value);
}
inline void storeDword(BYTE* bytes, DWORD value) {
    storeLittleEndian(bytes, value);
}
inline void storeQword(BYTE* bytes, ULONGLONG value) {
    storeLittleEndian(bytes, value);
}

inline void putBytes(std::vector<BYTE>& out, std::span<const BYTE> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
inline void putWord(std::vector<BYTE>& out, WORD value) {
    BYTE bytes[2];
    storeWord(bytes, value);
    putBytes(out, bytes);
}
inline void putDword(std::vector<BYTE>& out, DWORD value) {
    BYTE bytes[4];
    storeDword(bytes, value);
    putBytes(out, bytes);
}

// A read that would pass the end gives nothing and moves nothing.
class ByteReader {
public:
    explicit ByteReader(std::span<const BYTE> bytes) : bytes_(bytes) {}

    size_t position() const { return at_; }
    size_t left() const { return bytes_.size() - at_; }

    std::optional<BYTE> byte() {
        const auto part = bytes(1);
        return part ? std::optional<BYTE>((*part)[0]) : std::nullopt;
    }
    std::optional<WORD> word() {
        const auto part = bytes(2);
        return part ? std::optional<WORD>(loadWord(part->data())) : std::nullopt;
    }
    std::optional<DWORD> dword() {
        const auto part = bytes(4);
        return part ? std::optional<DWORD>(loadDword(part->data())) : std::nullopt;
    }
    // The next `count` bytes.
    std::optional<std::span<const BYTE>> bytes(size_t count) {
        if (count > left())
            return std::nullopt;
        const auto part = bytes_.subspan(at_, count);
        at_ += count;
        return part;
    }
    bool skip(size_t count) { return bytes(count).has_value(); }
    // Whether the next bytes are `text` (without its terminator); moves past them when they are.
    bool skipIfNext(std::string_view text) {
        if (text.size() > left() || std::memcmp(bytes_.data() + at_, text.data(), text.size()) != 0)
            return false;
        at_ += text.size();
        return true;
    }
    // Everything not read yet.
    std::span<const BYTE> rest() {
        const auto part = bytes_.subspan(at_);
        at_ = bytes_.size();
        return part;
    }

private:
    std::span<const BYTE> bytes_;
    size_t at_ = 0;
};

} // namespace corvane
