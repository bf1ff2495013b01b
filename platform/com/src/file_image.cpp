/*
 * Reads a file into memory in one piece and replaces one in the same way, turning errno values
 * into storage errors. A replacement is written to a new file beside the target, flushed, and then
 * renamed over it, so the path leads to either the old content or the complete new one. Temporary
 * files get their unique names from the same helper.
 */
#include "file_image.h"

#include "corvane/com/hresults.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::storage {
namespace {

// Closes a descriptor when the scope ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

bool writeAll(int fd, std::span<const BYTE> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, otherwise the loop might never end.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Creates `prefix` followed by a random suffix, exclusively; the mode is 0666 less the umask.
int createExclusive(const std::string& prefix, std::string& path) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        BYTE random[8];
        if (::getentropy(random, sizeof random) != 0)
            return -1;
        path = prefix;
        for (BYTE b : random)
            path += digits[b % 36];
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another suffix; other errors end the search at once,
        // with errno left for the caller.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

// Expects errno as the failed call left it, so it must be read before another call can change it.
HRESULT storageErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return STG_E_ACCESSDENIED;
    case EROFS:
        return STG_E_DISKISWRITEPROTECTED;
    case EMFILE:
    case ENFILE:
        return STG_E_TOOMANYOPENFILES;
    case ENOSPC:
    case EFBIG:
        return STG_E_MEDIUMFULL;
    case EEXIST:
        return STG_E_FILEALREADYEXISTS;
    case ENOMEM:
        return STG_E_INSUFFICIENTMEMORY;
    default:
        return STG_E_READFAULT;
    }
}

HRESULT readFileImage(const std::string& path, bool forWriting, std::vector<BYTE>& image) {
    Descriptor file{::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC)};
    if (file.fd < 0)
        return storageErrorFromErrno(errno);
    struct stat info;
    if (::fstat(file.fd, &info) != 0)
        return storageErrorFromErrno(errno);
    // The size from fstat sets the length of the buffer, which works for regular files only.
    if (!S_ISREG(info.st_mode))
        return STG_E_ACCESSDENIED;
    image.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < image.size()) {
        const ssize_t n = ::read(file.fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return STG_E_READFAULT;
        if (n == 0)
            break;
        done += size_t(n);
    }
    // If the file shrank after fstat, the image is cut to what was read.
    image.resize(done);
    return S_OK;
}

HRESULT replaceFileImage(const std::string& path, std::span<const BYTE> image) {
    std::string temporary;
    // Extending the path itself keeps the new file in the same folder, and rename needs both names
    // on one file system.
    Descriptor file{createExclusive(path + ".", temporary)};
    // The file is being created, so ENOENT here means that its folder is missing.
    if (file.fd < 0)
        return errno == ENOENT ? STG_E_PATHNOTFOUND : storageErrorFromErrno(errno);
    struct stat existing;
    // An existing target passes its permission bits on; without one the new file keeps its own.
    // The flush comes before the rename, so the path never gets content that has not been written
    // out.
    bool written =
        (::stat(path.c_str(), &existing) != 0 || ::fchmod(file.fd, existing.st_mode & 07777) == 0) &&
        writeAll(file.fd, image) && ::fsync(file.fd) == 0;
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0)
        return S_OK;
    // Worked out before the unlink, which may change errno.
    const HRESULT hr =
        written ? storageErrorFromErrno(errno) : (errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT);
    ::unlink(temporary.c_str());
    return hr;
}

HRESULT createTemporaryFile(std::string& path) {
    const char* folder = std::getenv("TMPDIR");
    // The file is closed again but stays, empty, so its name remains taken for the caller. An
    // unset or empty TMPDIR means /tmp.
    Descriptor file{
        createExclusive(std::string(folder && *folder ? folder : "/tmp") + "/corvane-storage-", path)};
    return file.fd < 0 ? storageErrorFromErrno(errno) : S_OK;
}

} // namespace corvane::storage
