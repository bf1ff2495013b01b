// The eToken identity of the first initialised token that p11-kit's modules present.
#include "context/task_secret.h"
#include "corvane/devices/etoken.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/token_readers.h"

#include <cstring>

using namespace corvane::engine;

// Copies the token identity into CoTaskMemAlloc memory that the caller must release with
// CoTaskMemFree. No identity, a null value or length pointer and a failed allocation all give
// FALSE with the same reason; on success the reason is 0, and reasonId may be null.
BOOL GetETokenId(BYTE** value, int* length, int* reasonId) {
    int unused = 0;
    int& reason = reasonId ? *reasonId : unused;
    reason = 0;
    CString module;
    GetETokenModule(&module); // missing: every module
    const auto identity = corvane::devices::eTokenIdentity(module.str());
    auto* bytes =
        identity && value && length ? static_cast<BYTE*>(CoTaskMemAlloc(identity->size())) : nullptr;
    if (!bytes) {
        reason = int(ids::kCantGetEToken);
        return FALSE;
    }
    std::memcpy(bytes, identity->data(), identity->size());
    *value = bytes;
    *length = int(identity->size());
    return TRUE;
}
