// CMemFile: the file's bytes live in a vector that grows as it is written.
#include "corvane/mfc/mem_file.h"

#include "corvane/mfc/exception.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Implements the CFile operations over data_, with position_ as the shared offset for reading and
// writing. Seek may put position_ past the end: Read then returns 0, and the next Write that has
// bytes to store grows the vector.
IMPLEMENT_DYNAMIC(CMemFile, CFile)

namespace {
constexpr DWORD kErrorNegativeSeek = 131; // the Win32 code for a seek before the start
}

// There is no named file to open, so this fails for each name and reports ERROR_NOT_SUPPORTED if
// the caller passed an error object.
BOOL CMemFile::Open(LPCSTR fileName, UINT, CFileException* error) {
    if (error)
        *error = CFileException(CFileException::generic, LONG(ERROR_NOT_SUPPORTED), fileName);
    return FALSE;
}

UINT CMemFile::Read(void* buffer, UINT count) {
    // A position past the end must be caught first, or the unsigned subtraction below would wrap.
    if (position_ >= data_.size())
        return 0;
    const size_t n = std::min<size_t>(count, data_.size() - position_);
    if (n == 0)
        return 0;
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return UINT(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
    // Leaving early keeps an empty write after a far seek from growing the file.
    if (count == 0)
        return;
    // The resize fills a gap with zeros: with 4 bytes stored and position_ at 10, writing 2 gives
    // 12 bytes, of which 4 to 9 are zero.
    if (position_ + count > data_.size())
        data_.resize(position_ + count);
    std::memcpy(data_.data() + position_, buffer, count);
    position_ += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    // Origins other than begin and current count from the end.
    const LONGLONG base = from == begin ? 0 : from == current ? LONGLONG(position_) : LONGLONG(data_.size());
    // With base 4, an offset of -4 lands on 0 and -5 throws, leaving position_ unchanged.
    if (offset < -base)
        AfxThrowFileException(CFileException::badSeek, LONG(kErrorNegativeSeek));
    position_ = size_t(base + offset);
    return position_;
}

void CMemFile::SetLength(ULONGLONG length) {
    data_.resize(size_t(length));
    // Shortening pulls the position back to the new end; growing leaves it where it was.
    position_ = std::min(position_, data_.size());
}

void CMemFile::Close() {
    data_.clear();
    position_ = 0;
}

std::vector<BYTE> CMemFile::Detach() {
    position_ = 0;
    // The exchange leaves an empty vector behind, so the file can be written again from the start.
    return std::exchange(data_, {});
}
