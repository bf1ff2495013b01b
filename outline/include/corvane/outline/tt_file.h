// The target of a TrueType write: a file with big-endian writers, 4-byte padding and table checksums.
#pragma once

#include "corvane/base/types.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/file.h"

#include <cstdint>
#include <string>

class TT_file {
public:
    // Creates (or empties) the file for reading and writing; Error() tells whether that worked.
    explicit TT_file(const char* path);
    TT_file(const TT_file&) = delete;
    TT_file& operator=(const TT_file&) = delete;
    ~TT_file();

    // 0, or 4 when the file could not be opened.
    int Error() const { return m_error; }

    void Write32(uint32_t value);
    void Write16(uint16_t value);
    void Write8(uint8_t value);
    void WriteBytes(const void* data, size_t count);
    // A LONGDATETIME: the seconds since 00:00 UTC on 1 January 1904 for `time` (seconds since 1970), all 64
    // bits of it.
    void WriteDate(int64_t time);
    // Zero bytes until the position is a multiple of 4.
    void Pad4();
    // Sum of the big-endian 32-bit words from `offset` while fewer than `length` bytes were read; a trailing
    // part word counts with the padding that follows it.
    uint32_t Checksum(uint32_t offset, uint32_t length);

    uint32_t GetPosition() const;
    void Seek(uint32_t offset);
    uint32_t SeekToEnd();
    uint32_t Read32();

private:
    CFile m_file;
    CFileException m_openError;
    std::string m_path;
    int m_error = 0;
};
