// CArchive's buffer over its file, the little-endian values, counts and texts.
#include "corvane/mfc/archive.h"

#include "corvane/base/little_endian.h"
#include "corvane/mfc/archive_forms.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/file.h"

#include <algorithm>
#include <cstring>

using namespace corvane::mfc;

// While storing, the first next_ bytes of the buffer wait to be written; while loading, the unread
// bytes lie from next_ up to end_. The size is raised to at least 16 because PeekDWORD asks
// FillBuffer for 4 bytes, which have to fit.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : file_(file), loading_((mode & load) != 0), buffer_(size_t(std::max(bufferSize, 16))) {}

CArchive::~CArchive() {
    if (!file_)
        return;
    try {
        Close();
    } catch (const CException&) {
        // Nothing can be reported from here; Close reports it to callers that ask.
    }
}

void CArchive::RequireOpen() const {
    if (!file_)
        Fail(CArchiveException::generic);
}

void CArchive::RequireLoading() const {
    RequireOpen();
    if (!loading_)
        Fail(CArchiveException::writeOnly);
}

void CArchive::RequireStoring() const {
    RequireOpen();
    if (loading_)
        Fail(CArchiveException::readOnly);
}

void CArchive::Fail(int cause) const {
    AfxThrowArchiveException(cause, file_ ? LPCSTR(file_->GetFilePath()) : nullptr);
}

void CArchive::WriteBuffer() {
    if (next_ > 0)
        file_->Write(buffer_.data(), UINT(next_));
    next_ = 0;
}

void CArchive::Flush() {
    RequireOpen();
    if (!loading_) {
        WriteBuffer();
        return;
    }
    // The file has been read ahead of the archive, so it is moved back over the unread bytes: with
    // next_ at 10 and end_ at 16 it seeks by -6 and stands where the reader stopped.
    if (end_ > next_)
        file_->Seek(-LONGLONG(end_ - next_), CFile::current);
    next_ = end_ = 0;
}

void CArchive::Close() {
    if (!file_)
        return;
    // This has to come before file_ is cleared, because Flush fails on an archive without a file.
    Flush();
    file_ = nullptr;
}

// Drops bytes still waiting to be written and leaves the file's position alone; the destructor
// then finds no file and does nothing.
void CArchive::Abort() {
    file_ = nullptr;
}

// The count must not exceed the buffer's size. False means that the file ended first; the bytes
// that did arrive stay in the buffer, unread.
bool CArchive::FillBuffer(size_t count) {
    if (end_ - next_ >= count)
        return true;
    // Moves the unread bytes to the front to make room. With a 16-byte buffer, next_ at 12 and
    // end_ at 14, a request for 4 keeps 2 bytes and offers the file the other 14 places.
    std::memmove(buffer_.data(), buffer_.data() + next_, end_ - next_);
    end_ -= next_;
    next_ = 0;
    while (end_ < count) {
        const UINT got = file_->Read(buffer_.data() + end_, UINT(buffer_.size() - end_));
        if (got == 0)
            return false;
        end_ += got;
    }
    return true;
}

UINT CArchive::Read(void* buffer, UINT count) {
    RequireLoading();
    if (count == 0)
        return 0;
    auto* out = static_cast<BYTE*>(buffer);
    if (count <= buffer_.size()) {
        if (!FillBuffer(count))
            Fail(CArchiveException::endOfFile);
        std::memcpy(out, buffer_.data() + next_, count);
        next_ += count;
        return count;
    }
    // A large block goes straight from the file, once what is buffered has been taken.
    const size_t buffered = end_ - next_;
    std::memcpy(out, buffer_.data() + next_, buffered);
    next_ = end_ = 0;
    // With 6 bytes taken from the buffer and a count of 100, the loop starts at offset 6 and asks
    // for 94, repeating after short reads until the block is full.
    for (size_t done = buffered; done < count;) {
        const UINT got = file_->Read(out + done, UINT(count - done));
        if (got == 0)
            Fail(CArchiveException::endOfFile);
        done += got;
    }
    return count;
}

void CArchive::Write(const void* buffer, UINT count) {
    RequireStoring();
    if (count == 0)
        return;
    const auto* in = static_cast<const BYTE*>(buffer);
    if (next_ + count <= buffer_.size()) {
        std::memcpy(buffer_.data() + next_, in, count);
        next_ += count;
        return;
    }
    // Earlier bytes must reach the file before these. In a 16-byte buffer holding 10, a write of 8
    // sends out the 10 and then buffers the 8; a write of 20 sends out the 10 and goes straight to
    // the file.
    WriteBuffer();
    if (count <= buffer_.size()) {
        std::memcpy(buffer_.data(), in, count);
        next_ = count;
        return;
    }
    file_->Write(in, count);
}

ULONGLONG CArchive::GetRemaining() const {
    if (!file_ || !loading_)
        return 0;
    const ULONGLONG length = file_->GetLength();
    const ULONGLONG position = file_->GetPosition();
    // With 10 unread bytes buffered, a length of 100 and a position of 60, 50 bytes remain. The
    // comparison keeps the unsigned subtraction from wrapping when the position lies past the end.
    return (end_ - next_) + (length > position ? length - position : 0);
}

// Leaves next_ before the four bytes, so the next read gets them again. With fewer than four left
// the result is empty, and those bytes can still be read.
std::optional<DWORD> CArchive::PeekDWORD() {
    RequireLoading();
    if (!FillBuffer(4))
        return std::nullopt;
    return corvane::loadDword(buffer_.data() + next_);
}

CArchive& CArchive::operator<<(WORD value) {
    BYTE bytes[2];
    corvane::storeWord(bytes, value);
    Write(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator<<(DWORD value) {
    BYTE bytes[4];
    corvane::storeDword(bytes, value);
    Write(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator<<(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    return *this << bits;
}

CArchive& CArchive::operator<<(double value) {
    BYTE bytes[8];
    ULONGLONG bits;
    std::memcpy(&bits, &value, 8);
    corvane::storeQword(bytes, bits);
    Write(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator>>(WORD& value) {
    BYTE bytes[2];
    Read(bytes, sizeof bytes);
    value = corvane::loadWord(bytes);
    return *this;
}

CArchive& CArchive::operator>>(DWORD& value) {
    BYTE bytes[4];
    Read(bytes, sizeof bytes);
    value = corvane::loadDword(bytes);
    return *this;
}

CArchive& CArchive::operator>>(char& value) {
    BYTE b;
    *this >> b;
    value = char(b);
    return *this;
}

CArchive& CArchive::operator>>(SHORT& value) {
    WORD w;
    *this >> w;
    value = SHORT(w);
    return *this;
}

CArchive& CArchive::operator>>(LONG& value) {
    DWORD d;
    *this >> d;
    value = LONG(d);
    return *this;
}

CArchive& CArchive::operator>>(float& value) {
    DWORD bits;
    *this >> bits;
    std::memcpy(&value, &bits, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& value) {
    BYTE bytes[8];
    Read(bytes, sizeof bytes);
    const ULONGLONG bits = corvane::loadQword(bytes);
    std::memcpy(&value, &bits, 8);
    return *this;
}

CArchive& CArchive::operator>>(CTime& time) {
    DWORD seconds;
    *this >> seconds;
    // The stored seconds are unsigned, so with a 64-bit time_t a value of 0x80000000 or more is a
    // time after January 2038, not one before 1970.
    time = CTime(time_t(seconds));
    return *this;
}

void CArchive::WriteForm(const Form& form) {
    Write(form.bytes, form.size);
}

void CArchive::WriteCount(DWORD count) {
    WriteForm(CountForm(count));
}

DWORD CArchive::ReadCount() {
    return *ReadCountForm(TakeBytes());
}

CArchive& CArchive::operator<<(const CString& text) {
    const DWORD length = DWORD(text.GetLength());
    WriteForm(TextLengthForm(length));
    Write(text.str().data(), length);
    return *this;
}

CArchive& CArchive::operator>>(CString& text) {
    const std::optional<TextLength> length = ReadTextBytesForm(TakeBytes());
    // Nothing is allocated for a length that the rest of the record cannot hold.
    if (!length || length->length > GetRemaining())
        Fail(CArchiveException::endOfFile);
    // The length counts bytes even for wide text, where 6 bytes hold three UTF-16 units. The
    // target text is assigned last, so a failed read leaves it as it was.
    std::string bytes(length->length, '\0');
    Read(bytes.data(), length->length);
    text = CString(std::string_view(length->wide ? WideTextToAnsi(bytes) : bytes));
    return *this;
}
