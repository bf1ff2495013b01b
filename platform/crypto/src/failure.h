// How every call of the layer fails, and how it hands out bytes.
#pragma once

#include "corvane/crypto/cryptoapi.h"

#include <cstring>
#include <vector>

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
// Copies `bytes` out as CryptoAPI's calls do: the size alone for a null buffer, ERROR_MORE_DATA when it is
// too small.
inline BOOL copyOut(const std::vector<BYTE>& bytes, void* data, DWORD* length) {
    const DWORD room = *length;
    *length = DWORD(bytes.size());
    if (!data)
        return TRUE;
    if (room < bytes.size())
        return fail(ERROR_MORE_DATA);
    std::memcpy(data, bytes.data(), bytes.size());
    return TRUE;
}

// The failure of a call that hands out a handle: null.
template <class Handle> Handle failNull(HRESULT error) {
    SetLastError(DWORD(error));
    return nullptr;
}

} // namespace corvane::crypto
