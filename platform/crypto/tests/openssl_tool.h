// The `openssl` command as an independent reader and signer for the tests: files in the test's temp
// folder, the program started with an argument vector.
#pragma once

#include "corvane/base/types.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::crypto::testing {

// Runs `openssl` with `args`; its standard output, or nothing with `ok` false when it fails.
std::string runOpenssl(const std::vector<std::string>& args, bool* ok = nullptr);

std::filesystem::path tempFile(const std::string& name);
void writeFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes);
std::vector<BYTE> readFile(const std::filesystem::path& path);

std::vector<BYTE> reversed(std::vector<BYTE> bytes);
std::string hex(const std::vector<BYTE>& bytes);
std::vector<BYTE> fromHex(const std::string& text);

} // namespace corvane::crypto::testing
