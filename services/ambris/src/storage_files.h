// Files named by the storage media: the wide name turned into a path, whole reads and random reads, and
// saving by writing a new file beside the old one and renaming it over it. Failures are 0x80030000 OR'ed
// with the Win32 error that stands for the system's error (a missing file: STG_E_FILENOTFOUND).
#pragma once

#include "corvane/base/types.h"

#include <span>
#include <string>
#include <vector>

namespace corvane::services {

// The path of a name read through the ANSI code page ('\' a folder separator, escapes and all); a name the
// code page cannot hold came as its own characters and is taken as they stand.
HRESULT ansiFilePath(LPCWSTR name, std::string& path);
// The path of a name used as it stands, as compound files are opened.
std::string widePath(LPCWSTR name);

// A file whose write bits are all clear counts as read-only, whoever runs the program.
HRESULT refuseReadOnly(const std::string& path);

// Who may read a file that a save writes. A shared file keeps the permission bits of the file it replaces
// (a new one takes the umask's); a file that holds a private key is its owner's alone (0600) after every
// save, whatever the bits of the file it replaces.
enum class FileAccess { Shared, OwnerOnly };

// Writes `bytes` as the whole file at `path`. The old file stays as it was until the new one is complete;
// a symbolic link stays and the file it names is replaced. A read-only file is refused.
HRESULT replaceFile(const std::string& path, std::span<const BYTE> bytes, FileAccess access);

// A regular file open for reading.
class ReadFile {
public:
    ReadFile() = default;
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    ~ReadFile();

    HRESULT open(const std::string& path);
    ULONGLONG size() const { return size_; }
    // Up to `size` bytes from `offset`; `read` tells how many were there.
    HRESULT readAt(ULONGLONG offset, BYTE* buffer, size_t size, size_t& read);
    // The whole file; fewer bytes than its size give E_UNEXPECTED.
    HRESULT readAll(std::vector<BYTE>& bytes);

private:
    int fd_ = -1;
    ULONGLONG size_ = 0;
};

} // namespace corvane::services
