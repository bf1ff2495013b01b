// How every call of the layer fails.
#pragma once

#include "corvane/crypto/cryptoapi.h"

namespace corvane::crypto {

// Leaves `error` (an NTE_* code, or a Win32 error as CryptoAPI leaves them) for GetLastError and gives
// FALSE, the failure of every call of the layer.
inline BOOL fail(HRESULT error) {
    SetLastError(DWORD(error));
    return FALSE;
}
inline BOOL fail(DWORD win32Error) {
    SetLastError(win32Error);
    return FALSE;
}

} // namespace corvane::crypto
