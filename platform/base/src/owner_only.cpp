#include "corvane/base/owner_only.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <set>
#include <unistd.h>

namespace corvane {

namespace {

namespace fs = std::filesystem;

// A walk through more links than this leads nowhere the suite should go (the kernel's own limit).
constexpr int kMaxLinks = 40;
constexpr int kRead = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

std::string reason(const char* what, int error) {
    return std::string(what) + " (" + std::strerror(error) + ")";
}

std::optional<std::string> ownerFault(const struct stat& info) {
    if (info.st_uid == ::getuid() || info.st_uid == 0)
        return std::nullopt;
    return "owned by user " + std::to_string(info.st_uid) + ", neither this user nor root";
}

// Why `info` may not be trusted: its owner, or others' right to write it (a sticky folder on the way lets
// no one else rename or remove what is not theirs, so it may lead to the suite's files).
std::optional<std::string> fault(const struct stat& info, bool stickyHolds) {
    if (auto why = ownerFault(info))
        return "is " + *why;
    if (!(info.st_mode & (S_IWGRP | S_IWOTH)) || (stickyHolds && (info.st_mode & S_ISVTX)))
        return std::nullopt;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
    return std::string("is writable by group or others (mode ") + mode + ")";
}

// Decides on a file just opened (or not): a regular file of this user's or root's that neither group nor
// others may write. Its descriptor is dropped when it is not.
Trust checkOpened(CheckedFile& file, const fs::path& shown) {
    if (!file.fd)
        file.trust = errno == ENOENT  ? Trust::Missing
                     : errno == ELOOP ? refuse(shown, "is a link")
                                      : refuse(shown, reason("cannot be opened", errno));
    else if (::fstat(file.fd.get(), &file.status) != 0)
        file.trust = refuse(shown, "cannot be examined");
    else if (!S_ISREG(file.status.st_mode))
        file.trust = refuse(shown, "is not a regular file");
    else if (auto why = fault(file.status, false))
        file.trust = refuse(shown, *why);
    else
        file.trust = Trust::Trusted;
    if (file.trust != Trust::Trusted)
        file.fd = Descriptor();
    return file.trust;
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Takes group and others' rights away from an open file or folder of this user's when it has any.
void tighten(int fd, struct stat& info, mode_t mode) {
    if (info.st_uid == ::getuid() && (info.st_mode & 077) && ::fchmod(fd, mode) == 0)
        info.st_mode = (info.st_mode & ~mode_t(07777)) | mode;
}

} // namespace

Trust refuse(const fs::path& path, std::string_view why) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::string line = "corvane: not using " + path.string() + ": " + std::string(why);
    std::lock_guard lock(mutex);
    if (said.insert(line).second)
        std::fprintf(stderr, "%s\n", line.c_str());
    return Trust::Refused;
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Folders entered one from the other, from / or from a checked folder, each checked on its descriptor as
// it is entered; the last one entered is where the walk stands.
class FolderWalk {
public:
    // Standing at /.
    Trust start() {
        folders_.clear();
        shown_ = "/";
        Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        if (!root || ::fstat(root.get(), &info) != 0)
            return refuse(shown_, "cannot be opened");
        if (auto why = fault(info, true))
            return refuse(shown_, *why);
        folders_.push_back(std::move(root));
        return Trust::Trusted;
    }

    // Standing at a folder checked before.
    explicit FolderWalk(const CheckedFolder& folder) : shown_(folder.path_) {
        folders_.emplace_back(::fcntl(folder.fd_.get(), F_DUPFD_CLOEXEC, 0));
    }
    FolderWalk() = default;

    int top() const { return folders_.back().get(); }
    fs::path shown(std::string_view name) const { return shown_ / name; }

    // Enters the folders of `path` but its last name (from / when it is absolute, else from where the
    // walk stands); that last name in `last`.
    Trust through(const fs::path& path, bool create, std::string& last) {
        if (path.is_absolute()) {
            if (const Trust root = start(); root != Trust::Trusted)
                return root;
        }
        std::vector<std::string> parts;
        for (const auto& part : path.relative_path()) {
            if (!part.empty() && part != ".")
                parts.push_back(part.string());
        }
        if (parts.empty()) {
            last = ".";
            return Trust::Trusted;
        }
        last = parts.back();
        parts.pop_back();
        for (const auto& part : parts) {
            if (const Trust entered = enter(part, create, false); entered != Trust::Trusted)
                return entered;
        }
        return Trust::Trusted;
    }

    // Enters folder `name`: a folder on the way (links of this user or root followed, a sticky folder
    // holding), or the suite's own folder (no link, not sticky).
    Trust enter(const std::string& name, bool create, bool own) {
        if (name == ".")
            return Trust::Trusted;
        if (name == "..") {
            if (folders_.size() > 1) {
                folders_.pop_back();
                shown_ = shown_.parent_path();
            }
            return Trust::Trusted;
        }
        Descriptor fd(::openat(top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fd && errno == ENOENT && create) {
            if (::mkdirat(top(), name.c_str(), 0700) != 0 && errno != EEXIST)
                return refuse(shown(name), reason("cannot be made", errno));
            fd = Descriptor(::openat(top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        }
        if (!fd)
            return errno == ENOENT ? Trust::Missing : refuse(shown(name), reason("cannot be opened", errno));
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0)
            return refuse(shown(name), "cannot be examined");
        if (S_ISLNK(info.st_mode)) {
            if (own)
                return refuse(shown(name), "is a link");
            std::string target, last;
            if (const Trust link = readLink(fd, info, name, target); link != Trust::Trusted)
                return link;
            if (const Trust way = through(target, create, last); way != Trust::Trusted)
                return way;
            return enter(last, create, false);
        }
        if (!S_ISDIR(info.st_mode))
            return refuse(shown(name), "is not a folder");
        if (auto why = fault(info, !own))
            return refuse(shown(name), *why);
        folders_.push_back(std::move(fd));
        shown_ /= name;
        status_ = info;
        return Trust::Trusted;
    }

    // The target of link `fd`, once the link is known to be this user's or root's (only they, or whoever
    // may write the folder holding it, which the walk has checked, can have made it).
    Trust readLink(const Descriptor& fd, const struct stat& info, const std::string& name,
                   std::string& target) {
        if (auto why = ownerFault(info))
            return refuse(shown(name), "is a link " + *why);
        if (++links_ > kMaxLinks)
            return refuse(shown(name), "leads through too many links");
        char buffer[PATH_MAX];
        const ssize_t length = ::readlinkat(fd.get(), "", buffer, sizeof buffer);
        if (length <= 0 || size_t(length) == sizeof buffer)
            return refuse(shown(name), "is a link that cannot be read");
        target.assign(buffer, size_t(length));
        return Trust::Trusted;
    }

    // The link `name` of the folder the walk stands at, read as readLink does.
    Trust readLinkAt(const std::string& name, std::string& target) {
        Descriptor fd(::openat(top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!fd || ::fstat(fd.get(), &info) != 0)
            return refuse(shown(name), "cannot be examined");
        if (!S_ISLNK(info.st_mode))
            return refuse(shown(name), "changed while it was opened");
        return readLink(fd, info, name, target);
    }

    // The folder the walk stands at, opened to be read and written through; the suite's own tightened.
    CheckedFolder finish(bool own) {
        CheckedFolder folder;
        folder.path_ = shown_;
        folder.status_ = status_;
        // A folder on the way may be one the user may pass but not list (0711): its path descriptor still
        // reaches its files.
        Descriptor readable(::openat(top(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (own && readable)
            tighten(readable.get(), folder.status_, 0700);
        folder.fd_ = readable ? std::move(readable) : std::move(folders_.back());
        folder.trust_ = Trust::Trusted;
        return folder;
    }

private:
    std::vector<Descriptor> folders_;
    fs::path shown_;
    struct stat status_ {};
    int links_ = 0;
};

CheckedFolder CheckedFolder::open(const fs::path& folder, Kind kind, bool create) {
    std::error_code error;
    const fs::path absolute = fs::absolute(folder, error);
    CheckedFolder result;
    if (error) {
        result.trust_ = refuse(folder, "cannot be found from the working folder");
        return result;
    }
    FolderWalk walk;
    std::string last;
    result.trust_ = walk.through(absolute, create, last);
    if (result.trust_ == Trust::Trusted)
        result.trust_ = walk.enter(last, create, kind == Kind::Own);
    return result.trust_ == Trust::Trusted ? walk.finish(kind == Kind::Own) : std::move(result);
}

CheckedFolder CheckedFolder::ownFolder(std::string_view name, bool create) const {
    CheckedFolder result;
    result.trust_ = trust_;
    if (trust_ != Trust::Trusted)
        return result;
    if (!isPlainName(name)) {
        result.trust_ = refuse(path_ / name, "is not a plain name");
        return result;
    }
    FolderWalk walk(*this);
    result.trust_ = walk.enter(std::string(name), create, true);
    return result.trust_ == Trust::Trusted ? walk.finish(true) : std::move(result);
}

CheckedFile CheckedFolder::ownFile(std::string_view name, int flags) const {
    CheckedFile file;
    file.trust = trust_;
    if (trust_ != Trust::Trusted)
        return file;
    const fs::path shown = path_ / name;
    if (!isPlainName(name)) {
        file.trust = refuse(shown, "is not a plain name");
        return file;
    }
    file.fd = Descriptor(::openat(fd_.get(), std::string(name).c_str(), flags | kRead, 0600));
    if (checkOpened(file, shown) == Trust::Trusted)
        tighten(file.fd.get(), file.status, 0600);
    return file;
}

std::vector<std::string> CheckedFolder::names() const {
    std::vector<std::string> names;
    if (trust_ != Trust::Trusted)
        return names;
    // The listing takes a descriptor of its own: closing it must not close the folder's.
    const int listed = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

bool CheckedFolder::holds(std::string_view name) const {
    struct stat info {};
    return trust_ == Trust::Trusted && isPlainName(name) &&
           ::fstatat(fd_.get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool CheckedFolder::writeBeside(std::string_view name, std::string_view bytes, bool replacing) const {
    static std::atomic<unsigned> counter{0};
    if (trust_ != Trust::Trusted || !isPlainName(name))
        return false;
    const std::string target(name);
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", int(::getpid()), counter++);
    const std::string temporary = "." + target + suffix;
    const int fd = ::openat(fd_.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | kRead, 0600);
    if (fd < 0)
        return false;
    bool written = true;
    while (written && !bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            bytes.remove_prefix(size_t(count));
    }
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    // A link in place never replaces what is there; the name beside it then goes either way.
    const bool placed =
        written && (replacing ? ::renameat(fd_.get(), temporary.c_str(), fd_.get(), target.c_str())
                              : ::linkat(fd_.get(), temporary.c_str(), fd_.get(), target.c_str(), 0)) == 0;
    if (!placed || !replacing)
        ::unlinkat(fd_.get(), temporary.c_str(), 0);
    return placed;
}

bool CheckedFolder::replaceFile(std::string_view name, std::string_view bytes) const {
    return writeBeside(name, bytes, true);
}

bool CheckedFolder::createFile(std::string_view name, std::string_view bytes) const {
    return writeBeside(name, bytes, false);
}

bool CheckedFolder::removeFile(std::string_view name) const {
    return trust_ == Trust::Trusted && isPlainName(name) &&
           ::unlinkat(fd_.get(), std::string(name).c_str(), 0) == 0;
}

std::optional<std::string> readWhole(const CheckedFile& file, size_t limit) {
    if (!file.trusted() || file.status.st_size < 0 || size_t(file.status.st_size) > limit)
        return std::nullopt;
    std::string bytes;
    char buffer[16384];
    for (off_t at = 0;;) {
        const ssize_t count = ::pread(file.fd.get(), buffer, sizeof buffer, at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return bytes;
        if (bytes.size() + size_t(count) > limit)
            return std::nullopt;
        bytes.append(buffer, size_t(count));
        at += count;
    }
}

CheckedFile openTrustedFile(const fs::path& start) {
    CheckedFile file;
    std::error_code error;
    fs::path next = fs::absolute(start, error);
    if (error) {
        file.trust = refuse(start, "cannot be found from the working folder");
        return file;
    }
    FolderWalk walk;
    for (;;) {
        std::string last;
        if (file.trust = walk.through(next, false, last); file.trust != Trust::Trusted)
            return file;
        const fs::path shown = walk.shown(last);
        if (!isPlainName(last)) {
            file.trust = refuse(shown, "is not a regular file");
            return file;
        }
        file.fd = Descriptor(::openat(walk.top(), last.c_str(), O_RDONLY | kRead));
        if (!file.fd && errno == ELOOP) {
            std::string target;
            if (file.trust = walk.readLinkAt(last, target); file.trust != Trust::Trusted)
                return file;
            next = target; // from the link's own folder, where the walk stands, unless it is absolute
            continue;
        }
        checkOpened(file, shown);
        return file;
    }
}

Trust ownFolder(const fs::path& folder, bool create) {
    return CheckedFolder::open(folder, CheckedFolder::Kind::Own, create).trust();
}

} // namespace corvane
