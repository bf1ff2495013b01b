// Test support for token bindings and readers: bindings made from bytes, task memory taken back, the
// token sources put back as they were, and a machine-id file of the test's own.
#pragma once

#include "corvane/engine/token_list.h"
#include "corvane/engine/token_readers.h"
#include "record_bytes.h"

#include <string>

namespace corvane::engine::testing {

// The text's bytes and its NUL.
inline Bytes WithNul(const char* text) {
    return Concat({Ascii(text), {0}});
}

// A binding holding a task-memory copy of `value` (none when empty).
CCardNumber* NewBinding(DWORD type, const Bytes& value, const char* description = "", DWORD flags = 0);
// The binding's value.
Bytes ValueOf(const CCardNumber& binding);
// Takes a reader's task memory back, freeing it.
Bytes TakeTask(BYTE* block, size_t length);

// What a reader with a reason gave: its answer, the value taken back, the reason (-1: left unwritten).
struct TokenRead {
    BOOL ok = FALSE;
    Bytes value;
    int reason = -1;
};
TokenRead ReadWith(BOOL (*reader)(BYTE** value, int* length, int* reasonId));

// The token sources found at construction are the current ones again at destruction.
class ScopedTokenSources {
public:
    ScopedTokenSources() : saved_(CurrentTokenSources()) {}
    ~ScopedTokenSources() { CurrentTokenSources() = saved_; }
    ScopedTokenSources(const ScopedTokenSources&) = delete;
    ScopedTokenSources& operator=(const ScopedTokenSources&) = delete;

private:
    TokenSources saved_;
};

// Writes a machine-id file into the test's temp folder with this modification time, and makes it the
// only source of the machine identity. The identity it gives.
corvane::MachineIdentity UseMachineIdFile(const std::string& machineId, time_t modified);

std::string TempFolder();

} // namespace corvane::engine::testing
