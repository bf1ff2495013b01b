// CFile over a POSIX file descriptor. Names arrive in the ANSI code page and reach the file system as UTF-8;
// the system's errors become CFileException causes with the Win32 code that stands for them.
#include "corvane/mfc/file.h"

#include "corvane/base/text.h"
#include "corvane/mfc/exception.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// CFile has run-time identity but cannot be created by name or archived.
IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

constexpr DWORD kErrorDiskFull = 112; // the Win32 code for a full disk

// One system error in both of its reported forms: the framework's cause and the Win32 code kept as
// the exception's m_lOsError.
struct ErrnoMapping {
    int cause;
    DWORD win32;
};

ErrnoMapping mapErrno(int error) {
    switch (error) {
    case ENOENT:
        return {CFileException::fileNotFound, ERROR_FILE_NOT_FOUND};
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return {CFileException::badPath, ERROR_PATH_NOT_FOUND};
    case EMFILE:
    case ENFILE:
        return {CFileException::tooManyOpenFiles, ERROR_TOO_MANY_OPEN_FILES};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return {CFileException::accessDenied, ERROR_ACCESS_DENIED};
    case EBADF:
        return {CFileException::invalidFile, ERROR_INVALID_HANDLE};
    case EINVAL:
    case ESPIPE:
    case EOVERFLOW:
        return {CFileException::badSeek, ERROR_INVALID_PARAMETER};
    case EIO:
        return {CFileException::hardIO, ERROR_WRITE_FAULT};
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return {CFileException::diskFull, kErrorDiskFull};
    // Shares its cause with the access errors; the Win32 code is what tells the two apart.
    case EEXIST:
        return {CFileException::accessDenied, ERROR_FILE_EXISTS};
    case ENOMEM:
        return {CFileException::generic, ERROR_NOT_ENOUGH_MEMORY};
    default:
        return {CFileException::generic, ERROR_INVALID_FUNCTION};
    }
}

CFileException exceptionFor(int error, LPCSTR fileName) {
    const ErrnoMapping mapping = mapErrno(error);
    return CFileException(mapping.cause, LONG(mapping.win32), fileName);
}

// The file-system form of an ANSI name.
std::string systemName(LPCSTR ansiName) {
    return corvane::ansiToSystemName(ansiName ? ansiName : "");
}

// A missing file in a missing folder is a bad path, as Windows reports it.
int openErrno(int error, const std::string& name) {
    if (error != ENOENT)
        return error;
    // For a missing "/data/x/a.txt" the folder "/data/x" is looked up; if stat fails, ENOTDIR
    // makes the cause badPath instead of fileNotFound. A name without a folder, or directly under
    // the root, keeps ENOENT.
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return error;
    struct stat info {};
    return ::stat(name.substr(0, slash).c_str(), &info) == 0 ? error : ENOTDIR;
}

int openFlags(UINT flags) {
    int result = O_CLOEXEC;
    // Reading is the fallback when neither flag is set, so the write flags are tested first.
    if (flags & CFile::modeReadWrite)
        result |= O_RDWR;
    else if (flags & CFile::modeWrite)
        result |= O_WRONLY;
    else
        result |= O_RDONLY;
    // modeNoTruncate matters only together with modeCreate: an existing file then keeps its
    // contents instead of being emptied.
    if (flags & CFile::modeCreate)
        result |= O_CREAT | ((flags & CFile::modeNoTruncate) ? 0 : O_TRUNC);
    return result;
}

} // namespace

CFile::CFile(LPCSTR fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CFile::~CFile() {
    // Abort ignores errors from closing, whereas Close can throw, which a destructor must not do.
    Abort();
}

BOOL CFile::Open(LPCSTR fileName, UINT flags, CFileException* error) {
    // The file already open is given up first, so it is gone even if the new name cannot be
    // opened.
    if (IsOpen())
        Abort();
    const std::string name = systemName(fileName);
    int fd = -1;
    do {
        fd = ::open(name.c_str(), openFlags(flags), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int cause = openErrno(errno, name);
        if (error)
            *error = exceptionFor(cause, fileName);
        return FALSE;
    }
    struct stat info {};
    // Opening a folder for reading succeeds on POSIX systems, so folders are turned away here and
    // reported as access denied.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = exceptionFor(EISDIR, fileName);
        return FALSE;
    }
    // The members are set after the last check, so a failed Open leaves the object closed.
    m_hFile = fd;
    m_strFileName = fileName;
    return TRUE;
}

void CFile::ThrowLastError() const {
    // Reads errno, so it must be called straight after the failing system call, before another
    // call can change it.
    throw exceptionFor(errno, m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count) {
    auto* bytes = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        // A single read may return less than was asked, so the loop goes on until the count is
        // met. A result below the count therefore means the end of the file, and an interrupted
        // call is repeated.
        const ssize_t got = ::read(m_hFile, bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError();
        }
        if (got == 0)
            break;
        done += UINT(got);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    const auto* bytes = static_cast<const BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t put = ::write(m_hFile, bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError();
        }
        // A short write moves the start forward: if 60 of 100 bytes were taken, the next call
        // offers the last 40.
        done += UINT(put);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    // A value other than begin or current counts from the end.
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(m_hFile, off_t(offset), whence);
    if (position < 0)
        ThrowLastError();
    return ULONGLONG(position);
}

ULONGLONG CFile::GetPosition() const {
    const off_t position = ::lseek(m_hFile, 0, SEEK_CUR);
    if (position < 0)
        ThrowLastError();
    return ULONGLONG(position);
}

ULONGLONG CFile::GetLength() const {
    struct stat info {};
    if (::fstat(m_hFile, &info) != 0)
        ThrowLastError();
    return ULONGLONG(info.st_size);
}

void CFile::SetLength(ULONGLONG length) {
    if (::ftruncate(m_hFile, off_t(length)) != 0)
        ThrowLastError();
}

void CFile::Flush() {
    // fsync reports EINVAL for descriptors that cannot be synchronised, such as pipes, and that is
    // not treated as an error. A closed file is left alone.
    if (IsOpen() && ::fsync(m_hFile) != 0 && errno != EINVAL)
        ThrowLastError();
}

void CFile::Close() {
    if (!IsOpen())
        return;
    const int fd = m_hFile;
    // Cleared before closing, so that if Close throws, the destructor does not close the same
    // number again; by then it could belong to another file.
    m_hFile = hFileNull;
    if (::close(fd) != 0 && errno != EINTR)
        ThrowLastError();
}

void CFile::Abort() {
    if (IsOpen())
        ::close(m_hFile);
    m_hFile = hFileNull;
}

void CFile::Remove(LPCSTR fileName) {
    if (::unlink(systemName(fileName).c_str()) != 0)
        throw exceptionFor(errno, fileName);
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName) {
    // On POSIX systems an existing file called newName is replaced. The exception carries the old
    // name, even when the new one caused the error.
    if (::rename(systemName(oldName).c_str(), systemName(newName).c_str()) != 0)
        throw exceptionFor(errno, oldName);
}
