// BSTR: a 4-byte byte count, then the UTF-16 characters and a 2-byte NUL; the pointer handed out points at
// the characters.
#include "corvane/com/automation.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t prefix = sizeof(DWORD);

BSTR allocate(const void* bytes, size_t byteCount) {
    if (byteCount > 0xFFFFFFF0u)
        return nullptr;
    auto* block = static_cast<BYTE*>(std::malloc(prefix + byteCount + sizeof(WCHAR) + 1));
    if (!block)
        return nullptr;
    const DWORD length = DWORD(byteCount);
    std::memcpy(block, &length, prefix);
    if (bytes)
        std::memcpy(block + prefix, bytes, byteCount);
    else
        std::memset(block + prefix, 0, byteCount);
    // Two NULs after the bytes: one character's worth even when the byte count is odd.
    std::memset(block + prefix + byteCount, 0, sizeof(WCHAR) + 1);
    return reinterpret_cast<BSTR>(block + prefix);
}

BYTE* blockOf(BSTR text) {
    return reinterpret_cast<BYTE*>(text) - prefix;
}

size_t lengthOf(LPCOLESTR text) {
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

} // namespace

BSTR SysAllocString(LPCOLESTR text) {
    return text ? allocate(text, lengthOf(text) * sizeof(WCHAR)) : nullptr;
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
    return allocate(text, size_t(length) * sizeof(WCHAR));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) {
    return allocate(bytes, length);
}

INT SysReAllocString(BSTR* target, LPCOLESTR text) {
    return SysReAllocStringLen(target, text, text ? UINT(lengthOf(text)) : 0);
}

INT SysReAllocStringLen(BSTR* target, LPCOLESTR text, UINT length) {
    if (!target)
        return FALSE;
    // The new text may be (part of) the old one, so it is copied before the old one goes.
    BSTR replacement = allocate(text, size_t(length) * sizeof(WCHAR));
    if (!replacement)
        return FALSE;
    SysFreeString(*target);
    *target = replacement;
    return TRUE;
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(blockOf(text));
}

UINT SysStringByteLen(BSTR text) {
    if (!text)
        return 0;
    DWORD length;
    std::memcpy(&length, blockOf(text), prefix);
    return length;
}

UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(WCHAR);
}
