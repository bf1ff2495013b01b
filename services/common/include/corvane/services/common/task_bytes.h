// Bytes handed to a caller of a service: a copy in task memory, which the caller frees.
#pragma once

#include "corvane/base/types.h"

#include <span>

namespace corvane::services {

// E_OUTOFMEMORY when the copy cannot be made; nothing is handed out then.
HRESULT copyToTaskMemory(std::span<const BYTE> bytes, BYTE** out, ULONG* length);

} // namespace corvane::services
