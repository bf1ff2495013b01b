// The target of a TrueType write: big-endian writers over a file, padding and checksums.
#include "corvane/outline/tt_file.h"

#include "truetype/big_endian_bytes.h"

#include <algorithm>

namespace {

// Create, read and write, others may share.
constexpr UINT kOpenFlags = CFile::modeCreate | CFile::shareDenyNone | CFile::modeReadWrite;

} // namespace

TT_file::TT_file(const char* path) : m_path(path ? path : "") {
    // A null path fails before Open is tried, and both cases give error 4, "Cannot Open Target
    // TrueType File"; TTFontWrite checks it before writing.
    if (!path || !m_file.Open(path, kOpenFlags, &m_openError))
        m_error = 4;
}

TT_file::~TT_file() = default;

void TT_file::WriteBytes(const void* data, size_t count) {
    m_file.Write(data, UINT(count));
}

void TT_file::Write32(uint32_t value) {
    corvane::BigEndianBytes b;
    b.u32(value);
    WriteBytes(b.bytes.data(), b.bytes.size());
}

void TT_file::Write16(uint16_t value) {
    corvane::BigEndianBytes b;
    b.u16(value);
    WriteBytes(b.bytes.data(), b.bytes.size());
}

void TT_file::Write8(uint8_t value) {
    WriteBytes(&value, 1);
}

void TT_file::WriteDate(int64_t time) {
    corvane::BigEndianBytes b;
    b.date(time);
    WriteBytes(b.bytes.data(), b.bytes.size());
}

void TT_file::Pad4() {
    static constexpr uint8_t zeros[3] = {};
    // Works from the current position, so call it right after writing: at 10 the rest is 2 and two
    // zeros follow, at 12 none.
    const uint32_t rest = GetPosition() % 4;
    if (rest)
        WriteBytes(zeros, 4 - rest);
}

// Sums big-endian words modulo 2^32, reading the bytes back from the file, so the data must be
// written and padded first. The position moves; TT_font::Write seeks again after each call.
uint32_t TT_file::Checksum(uint32_t offset, uint32_t length) {
    Seek(offset);
    uint32_t sum = 0;
    uint8_t buffer[4096];
    uint32_t done = 0;
    while (done < length) {
        // Rounds the last read up to a whole word, so the padding counts: length 5 reads 8 bytes.
        const UINT want = UINT(std::min<uint64_t>(sizeof buffer, (uint64_t(length) - done + 3) & ~3ull));
        const UINT got = m_file.Read(buffer, want);
        if (got == 0)
            break;
        // A file that ends inside a word is summed as if zeros followed; otherwise the loop below
        // would add stale bytes. For got = 6 this clears bytes 6 and 7.
        std::fill(buffer + got, buffer + ((got + 3) & ~3u), 0);
        for (UINT i = 0; i < got; i += 4)
            sum += uint32_t(buffer[i]) << 24 | uint32_t(buffer[i + 1]) << 16 | uint32_t(buffer[i + 2]) << 8 |
                   buffer[i + 3];
        done += got;
    }
    return sum;
}

uint32_t TT_file::GetPosition() const {
    return uint32_t(m_file.GetPosition());
}

void TT_file::Seek(uint32_t offset) {
    m_file.Seek(offset, CFile::begin);
}

uint32_t TT_file::SeekToEnd() {
    return uint32_t(m_file.SeekToEnd());
}

uint32_t TT_file::Read32() {
    uint8_t b[4] = {};
    m_file.Read(b, 4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
