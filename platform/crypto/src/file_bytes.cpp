/*
 * Reads a whole file into memory under a size limit, either by path or through a file that was
 * already opened and checked, and gives nothing on failure.
 */
#include "file_bytes.h"

#include <fstream>

namespace corvane::crypto {

std::optional<std::vector<BYTE>> readFileBytes(const std::filesystem::path& file, uintmax_t limit) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    // Tested before the buffer is made, so an oversized file costs no memory.
    if (error || size > limit)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::vector<BYTE> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return std::nullopt;
    return bytes;
}

std::optional<std::vector<BYTE>> readFileBytes(const CheckedFile& file, uintmax_t limit) {
    const auto bytes = readWhole(file, size_t(limit));
    if (!bytes)
        return std::nullopt;
    return std::vector<BYTE>(bytes->begin(), bytes->end());
}

} // namespace corvane::crypto
