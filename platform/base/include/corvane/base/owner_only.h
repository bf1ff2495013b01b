// Which files and folders the suite may trust with its stores, keys and settings: those that no other user
// can have written. The rule is decided on what is opened, never on a path looked at before: every folder
// from / down is opened from the folder above it (openat, a link followed only once it is checked) and
// checked on its open descriptor, and the file is opened without following a link and checked with fstat
// of that descriptor; what is then read, listed, written or removed is reached through those descriptors,
// so nothing swapped between a check and its use is ever used.
//
// The rule: every folder from / down to the file, and the file itself, is owned by this user or root, and
// neither its group nor others may write it; a folder on the way may instead be sticky (such as /tmp: no
// one may rename or remove there what is not theirs, and whatever the suite passes through there must be
// this user's or root's anyway). A link on the way counts when it is this user's or root's. The suite's
// own folders and files are stricter: never links, never sticky stand-ins; made 0700 and 0600 from the
// start, and when found this user's but readable by others, tightened to that. Whatever others could write
// is refused, never tightened and trusted: one line on stderr names it and says why, and callers take it
// as missing. Folders a user saves documents into, and those above the suite's own, are never changed.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace corvane {

enum class Trust { Trusted, Missing, Refused };

// Says on stderr, once per process and reason, why `path` is not used: "corvane: not using PATH: WHY".
// Refused.
Trust refuse(const std::filesystem::path& path, std::string_view why);

// An open file descriptor, closed when its holder goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A file opened under the rule: its descriptor and status when trusted.
struct CheckedFile {
    Trust trust = Trust::Missing;
    Descriptor fd;
    struct stat status {};

    bool trusted() const { return trust == Trust::Trusted; }
};

// What a trusted file holds, read through its descriptor from its start; nothing when it holds more than
// `limit` bytes or cannot be read.
std::optional<std::string> readWhole(const CheckedFile& file, size_t limit);

// A folder opened under the rule, with every folder on the way to it.
class CheckedFolder {
public:
    enum class Kind {
        // The suite's own folder: not a link, not writable by group or others even when sticky; made 0700
        // (with the folders missing on the way) when missing and `create` is set; tightened to 0700 when
        // this user's and open to others.
        Own,
        // A folder the user names for the suite's files (as CORVANE_REGISTRY does): reached as the folders
        // on the way are, links and sticky folders included, and never changed.
        Named,
    };

    CheckedFolder() = default;
    // `folder`, walked from / (a relative one from the working folder).
    static CheckedFolder open(const std::filesystem::path& folder, Kind kind, bool create);
    // The suite's own folder `name` (one plain name) in this one.
    CheckedFolder ownFolder(std::string_view name, bool create) const;

    Trust trust() const { return trust_; }
    bool trusted() const { return trust_ == Trust::Trusted; }
    // The folder as walked, for messages and for callers that must hand a path on (a socket's address):
    // what it names stays what was checked, since no other user may change a folder the rule lets through.
    const std::filesystem::path& path() const { return path_; }
    // Its owner and mode as checked.
    const struct stat& status() const { return status_; }

    // The suite's own file `name` of this folder, opened with `flags` (O_RDONLY, or O_RDWR | O_CREAT to
    // make it 0600 when missing) and checked on its descriptor: not a link, a regular file, this user's or
    // root's, not writable by group or others (refused as it is); tightened to 0600 when this user's and
    // readable by others.
    CheckedFile ownFile(std::string_view name, int flags = O_RDONLY) const;

    // The names this folder holds, without "." and "..".
    std::vector<std::string> names() const;
    // Whether anything (a link included) is there by that name.
    bool holds(std::string_view name) const;
    // Replaces file `name` by `bytes` without ever leaving it half written or readable by others: a new
    // file of mode 0600 beside it, renamed over it. False on failure, with the old file untouched.
    bool replaceFile(std::string_view name, std::string_view bytes) const;
    // Makes file `name` holding `bytes`, as replaceFile does, unless something is there by that name
    // already (false then: the first one made stays).
    bool createFile(std::string_view name, std::string_view bytes) const;
    bool removeFile(std::string_view name) const;

private:
    // Writes `bytes` into a new file of mode 0600 in this folder under a name no one looks for, then puts it
    // in place as `name`, over what is there when `replacing`; false, with nothing left behind, on failure.
    bool writeBeside(std::string_view name, std::string_view bytes, bool replacing) const;

    Trust trust_ = Trust::Missing;
    Descriptor fd_;
    std::filesystem::path path_;
    struct stat status_ {};

    friend class FolderWalk;
};

// A file the suite reads trust from but does not own (the masters file, the system's bundle of roots):
// every folder from / and the file itself under the rule, links of this user or root followed; never
// changed. Missing when there is no such file.
CheckedFile openTrustedFile(const std::filesystem::path& file);

// Whether the suite's own folder `folder` qualifies (made when missing and `create` is set), for callers
// that hand its path on (CheckedFolder::path says why that path stays what was checked).
Trust ownFolder(const std::filesystem::path& folder, bool create);

} // namespace corvane
