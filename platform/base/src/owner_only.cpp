#include "corvane/base/owner_only.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

namespace fs = std::filesystem;

// A chain of links longer than this leads nowhere the suite should go.
constexpr int kMaxLinks = 8;

// Says why `path` is not used, once per process and reason: stores are read again and again.
Trust refuse(const fs::path& path, const std::string& why) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::string line = "corvane: not using " + path.string() + ": " + why;
    std::lock_guard lock(mutex);
    if (said.insert(line).second)
        std::fprintf(stderr, "%s\n", line.c_str());
    return Trust::Refused;
}

std::optional<std::string> ownerFault(const struct stat& info) {
    if (info.st_uid == ::getuid() || info.st_uid == 0)
        return std::nullopt;
    return "owned by user " + std::to_string(info.st_uid) + ", neither this user nor root";
}

// Why `info` may not be trusted: its owner, or others' right to write it (a sticky folder lets no one
// else rename or remove what is not theirs, so it may hold a file safely).
std::optional<std::string> fault(const struct stat& info, bool stickyHolds) {
    if (auto why = ownerFault(info))
        return why;
    if (!(info.st_mode & (S_IWGRP | S_IWOTH)) || (stickyHolds && (info.st_mode & S_ISVTX)))
        return std::nullopt;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
    return std::string("writable by group or others (mode ") + mode + ")";
}

// The folder that holds `file`, reached as the file is (through links).
Trust holder(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return Trust::Missing;
    if (!S_ISDIR(info.st_mode))
        return refuse(folder, "not a folder");
    if (auto why = fault(info, true))
        return refuse(folder, *why);
    return Trust::Trusted;
}

// Opens `path` itself, never what a link there leads to; the open file and its status in `fd` and `info`,
// or what stands in the way.
Trust openOwn(const fs::path& path, int flags, int& fd, struct stat& info) {
    fd = ::open(path.c_str(), flags | O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Trust::Missing;
        if (errno == ELOOP)
            return refuse(path, "a symbolic link");
        if (errno == ENOTDIR)
            return refuse(path, "not a folder");
        return refuse(path, std::string("cannot be opened (") + std::strerror(errno) + ")");
    }
    if (::fstat(fd, &info) == 0)
        return Trust::Trusted;
    ::close(fd);
    return refuse(path, "cannot be examined");
}

// Takes group and others' rights away from an open file or folder of this user when it has any.
void tighten(int fd, struct stat& info, mode_t mode) {
    if (info.st_uid == ::getuid() && (info.st_mode & 077) && ::fchmod(fd, mode) == 0)
        info.st_mode = (info.st_mode & ~mode_t(07777)) | mode;
}

// Makes the missing levels of `folder` (0700) up to the folder itself.
void makeFolders(const fs::path& folder) {
    fs::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) == 0)
            ::chmod(built.c_str(), 0700);
    }
}

} // namespace

Trust ownFolder(const fs::path& folder, bool create) {
    int fd = -1;
    struct stat info {};
    Trust opened = openOwn(folder, O_DIRECTORY, fd, info);
    if (opened == Trust::Missing && create) {
        makeFolders(folder);
        opened = openOwn(folder, O_DIRECTORY, fd, info);
    }
    if (opened != Trust::Trusted)
        return opened;
    tighten(fd, info, 0700);
    ::close(fd);
    if (auto why = fault(info, false))
        return refuse(folder, *why);
    return Trust::Trusted;
}

Trust ownFile(const fs::path& file) {
    if (const Trust folder = holder(file); folder != Trust::Trusted)
        return folder;
    int fd = -1;
    struct stat info {};
    if (const Trust opened = openOwn(file, 0, fd, info); opened != Trust::Trusted)
        return opened;
    if (S_ISREG(info.st_mode))
        tighten(fd, info, 0600);
    ::close(fd);
    if (!S_ISREG(info.st_mode))
        return refuse(file, "not a regular file");
    if (auto why = fault(info, false))
        return refuse(file, *why);
    return Trust::Trusted;
}

Trust trustedFile(const fs::path& start) {
    fs::path file = start;
    for (int links = 0;; ++links) {
        if (const Trust folder = holder(file); folder != Trust::Trusted)
            return folder;
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0)
            return Trust::Missing;
        if (S_ISLNK(info.st_mode)) {
            // Only the link's owner, or whoever may write its folder (checked above), can change a link.
            if (auto why = ownerFault(info))
                return refuse(file, "a symbolic link " + *why);
            std::error_code error;
            const fs::path target = fs::read_symlink(file, error);
            if (error || links == kMaxLinks)
                return refuse(start, "a symbolic link that leads nowhere");
            file = file.parent_path() / target;
            continue;
        }
        if (!S_ISREG(info.st_mode))
            return refuse(file, "not a regular file");
        if (auto why = fault(info, false))
            return refuse(file, *why);
        return Trust::Trusted;
    }
}

} // namespace corvane
