#include "corvane/base/files.h"

#include "corvane/base/last_error.h"
#include "corvane/base/module.h"
#include "corvane/base/random.h"
#include "corvane/base/text.h"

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
    const std::string ansi = wideToAnsi(widePath, &lossy);
    return lossy ? wideToUtf8(widePath) : ansiToSystemName(ansi);
}

std::string ansiPath(std::string_view systemPath) {
    return systemNameToAnsi(systemPath);
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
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
    std::string temp = utf8Path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    struct stat old {};
    const bool keepMode = ::stat(utf8Path.c_str(), &old) == 0;
    const bool written =
        writeAll(fd, bytes) && (!keepMode || fchmod(fd, old.st_mode & 07777) == 0) && fsync(fd) == 0;
    if (::close(fd) != 0 || !written || std::rename(temp.c_str(), utf8Path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace corvane

namespace {

// Copies `text` with its NUL when it fits, the Win32 way: the length copied, or the size needed.
DWORD copyPath(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size < text.size() + 1)
        return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

} // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string ansi = corvane::ansiPath(tmpdir && *tmpdir ? tmpdir : "/tmp");
    if (ansi.back() != '/')
        ansi += '/';
    return copyPath(ansi, buffer, size);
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
    std::string folder(path);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    const std::string stem = folder + std::string(prefix ? prefix : "").substr(0, 3);
    const auto nameFor = [&](UINT number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%X.tmp", number & 0xFFFF);
        return stem + digits;
    };
    const auto deliver = [&](UINT number, const std::string& name) -> UINT {
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return number;
    };
    if (unique != 0)
        return deliver(unique & 0xFFFF, nameFor(unique));

    uint16_t start = 0;
    if (!corvane::systemRandom(&start, sizeof start))
        start = uint16_t(getpid());
    for (UINT step = 0; step < 0xFFFF; ++step) {
        const UINT number = (start + step) % 0xFFFF + 1; // 1..0xFFFF: 0 means failure
        const std::string name = nameFor(number);
        if (name.size() >= MAX_PATH)
            return deliver(number, name);
        const int fd =
            ::open(corvane::fileSystemPath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return deliver(number, name);
        }
        if (errno != EEXIST) {
            SetLastError(corvane::win32Error(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
