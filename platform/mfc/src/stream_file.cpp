// A CFile over a stream.
#include "corvane/mfc/stream_file.h"

#include "corvane/mfc/exception.h"

namespace corvane {

// Passes CFile calls on to an IStream and turns a failed HRESULT, or a null stream, into a
// CFileException whose cause depends on the operation. No position or length is cached here, so
// each query asks the stream itself.
StreamFile::StreamFile(IStream* stream) : stream_(stream) {}

StreamFile::~StreamFile() {
    stream_ = nullptr;
}

UINT StreamFile::Read(void* buffer, UINT count) {
    ULONG read = 0;
    if (!stream_ || FAILED(stream_->Read(buffer, count, &read)))
        AfxThrowFileException(CFileException::hardIO);
    // Fewer bytes than asked for is not an error here; the caller has to look at the returned
    // count.
    return read;
}

void StreamFile::Write(const void* buffer, UINT count) {
    ULONG written = 0;
    // A stream may report success and still take fewer bytes, so the written count is compared as
    // well. Bytes it did take are not undone.
    if (!stream_ || FAILED(stream_->Write(buffer, count, &written)) || written != count)
        AfxThrowFileException(CFileException::diskFull);
}

ULONGLONG StreamFile::Seek(LONGLONG offset, UINT from) {
    ULARGE_INTEGER position{};
    LARGE_INTEGER move{};
    move.QuadPart = offset;
    // The origin is passed on unchanged, so it must have the STREAM_SEEK values: 0 start, 1
    // current, 2 end.
    if (!stream_ || FAILED(stream_->Seek(move, from, &position)))
        AfxThrowFileException(CFileException::badSeek);
    return position.QuadPart;
}

ULONGLONG StreamFile::GetPosition() const {
    ULARGE_INTEGER position{};
    // Moving by zero from the current place reports the position without changing it.
    if (!stream_ || FAILED(stream_->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position)))
        AfxThrowFileException(CFileException::badSeek);
    return position.QuadPart;
}

ULONGLONG StreamFile::GetLength() const {
    STATSTG stat;
    // STATFLAG_NONAME leaves out the name, which would otherwise be allocated and have to be freed
    // here.
    if (!stream_ || FAILED(stream_->Stat(&stat, STATFLAG_NONAME)))
        AfxThrowFileException(CFileException::generic);
    return stat.cbSize.QuadPart;
}

void StreamFile::SetLength(ULONGLONG length) {
    ULARGE_INTEGER size{};
    size.QuadPart = length;
    if (!stream_ || FAILED(stream_->SetSize(size)))
        AfxThrowFileException(CFileException::diskFull);
}

} // namespace corvane
