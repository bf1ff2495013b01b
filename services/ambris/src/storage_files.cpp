/*
 * Replaces and reads whole files for the storage code and turns errno values into storage
 * HRESULTs. A stored name first becomes a file system path through ansiFilePath or widePath.
 * replaceFile then follows a link, writes a temporary file beside the target, syncs it and renames
 * it over the target, so a reader of that name sees the old content or the new, not a part.
 * ReadFile::open sets the descriptor and size that the other reads depend on, so it has to succeed
 * first.
 */
#include "storage_files.h"

#include "corvane/base/files.h"
#include "corvane/base/text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::services {
namespace {

constexpr DWORD kErrorWriteProtect = 19;
constexpr DWORD kErrorDiskFull = 112;

enum class Direction { Reading, Writing };

// Puts the Win32 code into the low word of the storage facility: 112 (0x70) gives 0x80030070.
HRESULT storageError(DWORD win32) {
    return hresult(0x80030000u | win32);
}

// A missing file inside a missing folder is a missing path, as the system of the stored names says.
bool folderExists(const std::string& path) {
    // A name without a slash lies in the current folder, which counts as present. For "/a" the
    // slash is at 0 and one character is kept, so the root is tested and not an empty name.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    struct stat info;
    return ::stat(path.substr(0, slash == 0 ? 1 : slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

HRESULT errnoError(int error, const std::string& path, Direction direction) {
    switch (error) {
    case ENOENT:
        return storageError(folderExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return storageError(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return storageError(ERROR_ACCESS_DENIED);
    case EROFS:
        return storageError(kErrorWriteProtect);
    case EMFILE:
    case ENFILE:
        return storageError(ERROR_TOO_MANY_OPEN_FILES);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return storageError(kErrorDiskFull);
    case ENOMEM:
        return storageError(ERROR_NOT_ENOUGH_MEMORY);
    default:
        // Only errors without a case of their own depend on the direction.
        return storageError(direction == Direction::Reading ? ERROR_READ_FAULT : ERROR_WRITE_FAULT);
    }
}

// Root may write any file; a file nobody may write is read-only all the same.
bool readOnly(const struct stat& info) {
    return (info.st_mode & 0222) == 0;
}

bool writeAll(int fd, std::span<const BYTE> bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than offered, so the span shrinks by what was taken and the
        // loop goes on. A result of 0 sets no errno, so one is supplied for the caller to report.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes = bytes.subspan(size_t(n));
    }
    return true;
}

// A new file beside `path` under a random name, created exclusively with `mode` (less the umask).
int createBeside(const std::string& path, mode_t mode, std::string& temporary) {
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Only a name already in use is worth another try; any other error returns at once with errno
    // set. Staying in the target's folder keeps the later rename within one file system.
    for (int attempt = 0; attempt < 100; ++attempt) {
        BYTE random[8];
        if (::getentropy(random, sizeof random) != 0)
            return -1;
        temporary = path + ".";
        for (BYTE b : random)
            temporary += kLetters[b % 36];
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The file a name stands for: a symbolic link is followed, so that the link stays and its file is replaced.
std::string linkTarget(const std::string& path) {
    struct stat link;
    // A path that is no link, or one that realpath cannot resolve, is returned unchanged.
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

} // namespace

HRESULT ansiFilePath(LPCWSTR name, std::string& path) {
    bool lossy = false;
    const std::string ansi = wideToAnsi(name, &lossy);
    // A name that the ANSI code page cannot hold goes through UTF-8 and ansiPath instead of the
    // lossy conversion.
    path = fileSystemPath(lossy ? ansiPath(wideToUtf8(name)) : ansi);
    return S_OK;
}

std::string widePath(LPCWSTR name) {
    return fileSystemPath(std::u16string_view(name));
}

HRESULT refuseReadOnly(const std::string& path) {
    struct stat info;
    // A file that does not exist passes.
    if (::stat(path.c_str(), &info) == 0 && readOnly(info))
        return storageError(ERROR_ACCESS_DENIED);
    return S_OK;
}

HRESULT replaceFile(const std::string& name, std::span<const BYTE> bytes, FileAccess access) {
    const std::string path = linkTarget(name);
    struct stat existing;
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || readOnly(existing)))
        return storageError(ERROR_ACCESS_DENIED);
    if (path.empty())
        return storageError(ERROR_PATH_NOT_FOUND);
    std::string temporary;
    // The new file is its owner's alone until it has its final bits, which it takes before any byte is
    // written: exactly 0600 for a private key, whatever the umask; an old file's own bits otherwise.
    const bool ownerOnly = access == FileAccess::OwnerOnly;
    const int fd = createBeside(path, exists || ownerOnly ? 0600 : 0666, temporary);
    if (fd < 0)
        return errnoError(errno, path, Direction::Writing);
    const bool finalBits =
        ownerOnly ? ::fchmod(fd, 0600) == 0 : !exists || ::fchmod(fd, existing.st_mode & 07777) == 0;
    // The order matters: bits, bytes, fsync, and only later the rename, so the target's name does
    // not move to data that has not been synced.
    bool done = finalBits && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved before close and unlink can overwrite errno; a close error counts only if nothing
    // failed earlier.
    int error = errno;
    if (::close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && ::rename(temporary.c_str(), path.c_str()) == 0)
        return S_OK;
    if (done)
        error = errno;
    ::unlink(temporary.c_str());
    return errnoError(error, path, Direction::Writing);
}

ReadFile::~ReadFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

HRESULT ReadFile::open(const std::string& path) {
    // Use one open per object, since a descriptor already held would be overwritten. On a later
    // failure here the destructor closes it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return errnoError(errno, path, Direction::Reading);
    struct stat info;
    if (::fstat(fd_, &info) != 0)
        return errnoError(errno, path, Direction::Reading);
    if (!S_ISREG(info.st_mode))
        return storageError(ERROR_ACCESS_DENIED);
    size_ = ULONGLONG(info.st_size);
    return S_OK;
}

HRESULT ReadFile::readAt(ULONGLONG offset, BYTE* buffer, size_t size, size_t& read) {
    read = 0;
    while (read < size) {
        // pread leaves the file position alone. The end of the file is no error: 4 bytes asked at
        // offset 8 of a 10-byte file give S_OK and `read` = 2.
        const ssize_t n = ::pread(fd_, buffer + read, size - read, off_t(offset + read));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errnoError(errno, {}, Direction::Reading);
        if (n == 0)
            break;
        read += size_t(n);
    }
    return S_OK;
}

HRESULT ReadFile::readAll(std::vector<BYTE>& bytes) {
    try {
        bytes.resize(size_t(size_));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    size_t read = 0;
    if (HRESULT hr = readAt(0, bytes.data(), bytes.size(), read); FAILED(hr))
        return hr;
    // The size dates from open, so a file that has shrunk since then gives E_UNEXPECTED, and bytes
    // appended later are not read.
    return read == bytes.size() ? S_OK : E_UNEXPECTED;
}

} // namespace corvane::services
