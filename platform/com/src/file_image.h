// Whole files as byte images: read at once, and replaced at once (a temporary file beside the old one,
// renamed over it only when complete).
#pragma once

#include "corvane/base/types.h"

#include <span>
#include <string>
#include <vector>

namespace corvane::storage {

// The storage error for an errno value.
HRESULT storageErrorFromErrno(int error);

// Reads the file; `forWriting` also proves that it could be written (STG_E_ACCESSDENIED otherwise).
HRESULT readFileImage(const std::string& path, bool forWriting, std::vector<BYTE>& image);
// Writes the image under `path` through a temporary file in the same folder. A file that exists keeps its
// permission bits.
HRESULT replaceFileImage(const std::string& path, std::span<const BYTE> image);
// A new, empty, uniquely named file in the temp folder; its path.
HRESULT createTemporaryFile(std::string& path);

} // namespace corvane::storage
