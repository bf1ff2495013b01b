// Reading a whole file of the layer (a key container, a certificate file), refused when it is larger than
// what such a file can be.
#pragma once

#include "corvane/base/owner_only.h"
#include "corvane/base/types.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace corvane::crypto {

// Nothing when the file is no regular file, cannot be read or is longer than `limit` bytes.
std::optional<std::vector<BYTE>> readFileBytes(const std::filesystem::path& file, uintmax_t limit);

// The same of a file opened under the owner rule, read through its descriptor; nothing unless trusted.
std::optional<std::vector<BYTE>> readFileBytes(const CheckedFile& file, uintmax_t limit);

} // namespace corvane::crypto
