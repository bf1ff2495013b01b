// How every call of the layer fails.
#pragma once

#include "corvane/crypto/cryptoapi.h"

namespace corvane::crypto {

// Leaves `error` for GetLastError and gives FALSE, the failure of every call of the layer.
inline BOOL fail(HRESULT error) {
    SetLastError(DWORD(error));
    return FALSE;
}

} // namespace corvane::crypto
