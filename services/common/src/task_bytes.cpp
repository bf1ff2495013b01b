/*
 * Copies a run of bytes into task memory for a caller to keep.
 */
#include "corvane/services/common/task_bytes.h"

#include "corvane/com/memory.h"

#include <cstring>

namespace corvane::services {

HRESULT copyToTaskMemory(std::span<const BYTE> bytes, BYTE** out, ULONG* length) {
    // Empty input still gets one byte, so success always hands out a real pointer, with length 0.
    auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(bytes.empty() ? 1 : bytes.size()));
    if (!copy)
        return E_OUTOFMEMORY;
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    *out = copy;
    *length = ULONG(bytes.size());
    return S_OK;
}

} // namespace corvane::services
