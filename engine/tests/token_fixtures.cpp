/*
 * Builds token bindings and takes reader results apart for the tests, keeping task memory
 * balanced: NewBinding allocates the copy a binding holds, and ReadWith passes a reader's block to
 * TakeTask, which copies and frees it. UseMachineIdFile replaces the current machine source, so a
 * test needs a ScopedTokenSources to put the former one back.
 */
#include "token_fixtures.h"

#include "corvane/com/memory.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace corvane::engine::testing {

CCardNumber* NewBinding(DWORD type, const Bytes& value, const char* description, DWORD flags) {
    BYTE* copy = nullptr;
    if (!value.empty()) {
        copy = static_cast<BYTE*>(CoTaskMemAlloc(value.size()));
        std::copy(value.begin(), value.end(), copy);
    }
    auto* binding = new CCardNumber;
    binding->Set(copy, int(value.size()), description, type, flags);
    return binding;
}

Bytes ValueOf(const CCardNumber& binding) {
    BYTE* value = nullptr;
    const int length = binding.GetSerial(&value);
    // The pointer is the binding's own memory, so it is copied and not freed.
    return value ? Bytes(value, value + length) : Bytes();
}

Bytes TakeTask(BYTE* block, size_t length) {
    Bytes bytes = block ? Bytes(block, block + length) : Bytes();
    CoTaskMemFree(block);
    return bytes;
}

TokenRead ReadWith(BOOL (*reader)(BYTE**, int*, int*)) {
    TokenRead read;
    BYTE* value = nullptr;
    int length = 0;
    read.ok = reader(&value, &length, &read.reason);
    // A failed read counts as length 0, whatever the reader wrote there, and its block is still
    // freed.
    read.value = TakeTask(value, read.ok ? size_t(length) : 0);
    if (!read.ok) {
        EXPECT_EQ(value, nullptr) << "no value on failure";
    }
    return read;
}

std::string TempFolder() {
    return std::getenv("TMPDIR");
}

corvane::MachineIdentity UseMachineIdFile(const std::string& machineId, time_t modified) {
    const std::string path = TempFolder() + "/machine-id";
    std::ofstream(path) << machineId << "\n";
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const std::string kept = TempFolder() + "/kept-machine-id";
    // Both paths are captured by value because the lambda outlives this call.
    CurrentTokenSources().machine = [path, kept] { return corvane::machineIdentity({path}, kept); };
    const auto identity = corvane::machineIdentity({path}, kept);
    EXPECT_TRUE(identity);
    return identity.value_or(corvane::MachineIdentity{});
}

} // namespace corvane::engine::testing
