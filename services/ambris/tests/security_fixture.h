// Shared support of the Security object's tests: objects made in the test's own module, key sets and
// their records, and one call of EncryptData or DecryptData over several buffers.
#pragma once

#include "corvane/com/memory.h"
#include "security_object.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace corvane::services::testing {

using Bytes = std::vector<BYTE>;

// A copy of a task-memory block, which is freed.
Bytes takeTask(BYTE* bytes, ULONG length);

class SecurityObject : public ::testing::Test {
protected:
    ComPtr<ISecurity> make();
    void TearDown() override;

    // A Security object with a new key set, and the record of that set.
    std::pair<ComPtr<ISecurity>, Bytes> withKeys();
    // A Security object that took `record` as its key set.
    ComPtr<ISecurity> restored(const Bytes& record);

    ModuleLock module;
};

// Runs EncryptData or DecryptData over `buffers` in one call, expecting `expected`; the outputs made.
std::vector<Bytes> cipher(ISecurity* security, bool encipher, std::vector<Bytes> buffers,
                          const char16_t* password = nullptr, HRESULT expected = S_OK);

} // namespace corvane::services::testing
