// Which files and folders the suite may trust with its stores, keys and settings: those that no other user
// can have written. A file or folder qualifies when it is owned by this user or root and neither its group
// nor others may write it, and the same holds for the folder that holds a file (a sticky folder such as
// /tmp also holds safely: no one else may rename or remove what is not theirs there). The suite's own
// folders are made 0700 and its own files 0600, and tightened to that when found looser; a file or folder
// that does not qualify is refused with a message on stderr naming it and why, and callers take it as
// missing. Other folders (those a user saves documents into, $XDG_DATA_HOME itself) are never changed.
#pragma once

#include <filesystem>

namespace corvane {

enum class Trust { Trusted, Missing, Refused };

// The suite's own folder: made 0700 with its missing parents when `create` is set; when it exists and is
// this user's, tightened to 0700. Refused when it is a symbolic link, not a folder, owned by another user,
// or writable by others still (root's folder, seen by another user). Missing when absent and not created.
Trust ownFolder(const std::filesystem::path& folder, bool create);

// A file of one of the suite's own folders: tightened to 0600 when it is this user's and looser, then
// checked as trustedFile is, except that a symbolic link is refused.
Trust ownFile(const std::filesystem::path& file);

// A file the suite reads trust from but does not own (the masters file, the system's bundle of roots):
// checked, never changed. A symbolic link is followed when it qualifies as a file would; what it leads
// to, and the folder holding that, are checked in turn. Missing when there is no such file.
Trust trustedFile(const std::filesystem::path& file);

} // namespace corvane
