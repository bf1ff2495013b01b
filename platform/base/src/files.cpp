/*
 * Converts paths between ANSI or wide text and the system's bytes, reads and replaces whole files,
 * and creates temporary files; the Win32 path calls at the end build on those helpers.
 * createTempFile returns an empty name on failure and sets the last error, which GetTempFileNameA
 * leaves for its caller. Temporary names stay ANSI text, and fileSystemPath turns them into system
 * bytes just before the system call.
 */
#include "corvane/base/files.h"

#include "corvane/base/last_error.h"
#include "corvane/base/module.h"
#include "corvane/base/random.h"
#include "corvane/base/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

std::string fileSystemPath(std::string_view ansiPath) {
    std::string path = ansiToSystemName(ansiPath);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

std::string fileSystemPath(std::u16string_view widePath) {
    bool lossy = false;
    // Text the code page can hold takes the ANSI route, so that escaped system names regain their
    // original bytes. Otherwise the ANSI form would hold '?' and name another file, so the text
    // goes straight to UTF-8.
    const std::string ansi = wideToAnsi(widePath, &lossy);
    return lossy ? wideToUtf8(widePath) : ansiToSystemName(ansi);
}

std::string ansiPath(std::string_view systemPath) {
    return systemNameToAnsi(systemPath);
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    // write may take only part of the bytes; the loop goes on with the rest. A result of 0 counts
    // as failure, as retrying could spin forever.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

DWORD win32Error(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    default:
        return ERROR_WRITE_FAULT;
    }
}

} // namespace

bool replaceFile(const std::string& utf8Path, std::string_view bytes) {
    // The temporary file lies beside the target because rename cannot cross file systems; within
    // one it swaps the content in atomically, so readers see the old or the new file whole.
    std::string temp = utf8Path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    struct stat old {};
    // mkstemp gives mode 0600; an existing target's permission bits are carried over, a new file
    // keeps 0600.
    const bool keepMode = ::stat(utf8Path.c_str(), &old) == 0;
    const bool written =
        writeAll(fd, bytes) && (!keepMode || fchmod(fd, old.st_mode & 07777) == 0) && fsync(fd) == 0;
    // The order matters: close runs whatever happened before, and rename only when the data was
    // written, synced and closed without error.
    if (::close(fd) != 0 || !written || std::rename(temp.c_str(), utf8Path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> readRegularFile(const std::string& path, size_t limit, std::string& why) {
    const std::string tooLarge = "it is larger than " + std::to_string(limit) + " bytes";
    // Opened without waiting (a pipe's open would wait for a writer), then looked at before any read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> refused;
    if (::fstat(fd, &info) != 0)
        refused = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        refused = "it is a folder";
    else if (!S_ISREG(info.st_mode))
        refused = "it is not a regular file";
    else if (uint64_t(info.st_size) > limit)
        refused = tooLarge;
    // The extra byte lets the read that finds the end do so without growing the buffer: 100 bytes
    // go into 101, and the next read returns 0.
    std::string bytes(refused ? 0 : size_t(info.st_size) + 1, '\0');
    size_t length = 0;
    // The file may grow while it is read: one byte past the limit tells.
    while (!refused) {
        // `length` is at most `limit` here, so the buffer gains room and read is not asked for 0
        // bytes, which would look like the end.
        if (length == bytes.size())
            bytes.resize(std::min(limit + 1, bytes.size() * 2));
        const ssize_t n = ::read(fd, bytes.data() + length, bytes.size() - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            refused = std::strerror(errno);
        if (n <= 0)
            break;
        length += size_t(n);
        if (length > limit)
            refused = tooLarge;
    }
    ::close(fd);
    if (refused) {
        why = *refused;
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

std::string tempFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string ansi = ansiPath(tmpdir && *tmpdir ? tmpdir : "/tmp");
    if (ansi.back() != '/')
        ansi += '/';
    return ansi;
}

namespace {

// "<folder>/<prefix's first three characters>" and the number's ending.
std::string tempFileStem(std::string_view folder, std::string_view prefix) {
    std::string stem(folder);
    if (!stem.empty() && stem.back() != '/' && stem.back() != '\\')
        stem += '/';
    return stem + std::string(prefix.substr(0, 3));
}

std::string tempFileNameFor(const std::string& stem, UINT number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X.tmp", number & 0xFFFF);
    return stem + digits;
}

} // namespace

std::string createTempFile(std::string_view folder, std::string_view prefix) {
    const std::string stem = tempFileStem(folder, prefix);
    uint16_t start = 0;
    if (!systemRandom(&start, sizeof start))
        start = uint16_t(getpid());
    for (UINT step = 0; step < 0xFFFF; ++step) {
        // Each number comes up once, wrapping past the top: with start 0xFFFE the first is 0xFFFF
        // and the next 1.
        const UINT number = (start + step) % 0xFFFF + 1; // 1..0xFFFF: 0 means failure
        const std::string name = tempFileNameFor(stem, number);
        // O_EXCL makes the existence check and the creation one step, so two processes cannot both
        // create the same name.
        const int fd = ::open(fileSystemPath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) {
            SetLastError(win32Error(errno));
            return {};
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return {};
}

} // namespace corvane

namespace {

// Copies `text` with its NUL when it fits, the Win32 way: the length copied, or the size needed.
DWORD copyPath(const std::string& text, LPSTR buffer, DWORD size) {
    // For "/tmp/" a size of 6 copies and returns 5; a size of 5, or a null buffer, returns 6 and
    // writes nothing.
    if (!buffer || size < text.size() + 1)
        return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

} // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    return copyPath(corvane::tempFolder(), buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    // Never from the environment: the installer starts programs from this folder.
    const auto folder = corvane::moduleFolder(nullptr);
    if (!folder) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return copyPath(corvane::ansiPath(*folder), buffer, size);
}

DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
    if (!longPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (::access(corvane::fileSystemPath(longPath).c_str(), F_OK) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return copyPath(longPath, shortPath, size);
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (!path || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string_view start = prefix ? prefix : "";
    const std::string stem = corvane::tempFileStem(path, start);
    // The longest name a number gives must fit before any file is made.
    if (corvane::tempFileNameFor(stem, 0xFFFF).size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    // A given number only forms the name: no file is made or looked for. Zero makes createTempFile
    // pick a free number and create the file.
    const std::string name =
        unique != 0 ? corvane::tempFileNameFor(stem, unique) : corvane::createTempFile(path, start);
    if (name.empty())
        return 0;
    // No size is passed in, so the caller's buffer must hold MAX_PATH bytes; the check above keeps
    // the name within that.
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    // createTempFile builds the same stem, so the digits start at stem.size(), and strtoul stops
    // at the dot: 1A.tmp returns 26.
    return UINT(std::strtoul(name.c_str() + stem.size(), nullptr, 16));
}
