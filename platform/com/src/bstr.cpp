// BSTR: a 4-byte byte count, then the UTF-16 characters and a 2-byte NUL; the pointer handed out points at
// the characters.
#include "corvane/com/automation.h"

#include <cstdlib>
#include <cstring>

namespace {

// Allocates, frees and measures length-prefixed strings. Each pointer handed out lies `prefix`
// bytes into its malloc block, so freeing and measuring first step back through blockOf, and a
// plain character pointer must not be passed to them.
constexpr size_t prefix = sizeof(DWORD);

BSTR allocate(const void* bytes, size_t byteCount) {
    // Keeps prefix, text and terminator together within 32 bits: 0xFFFFFFF0 + 4 + 2 = 0xFFFFFFF6.
    if (byteCount > 0xFFFFFFF0u)
        return nullptr;
    auto* block = static_cast<BYTE*>(std::malloc(prefix + byteCount + sizeof(WCHAR)));
    if (!block)
        return nullptr;
    const DWORD length = DWORD(byteCount);
    std::memcpy(block, &length, prefix);
    // Without a source the text is zeroed: SysAllocStringLen(nullptr, 5) gives 10 zero bytes.
    if (bytes)
        std::memcpy(block + prefix, bytes, byteCount);
    else
        std::memset(block + prefix, 0, byteCount);
    std::memset(block + prefix + byteCount, 0, sizeof(WCHAR));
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

void SysFreeString(BSTR text) {
    if (text)
        std::free(blockOf(text));
}

UINT SysStringLen(BSTR text) {
    if (!text)
        return 0;
    DWORD length;
    std::memcpy(&length, blockOf(text), prefix);
    // Bytes to characters, embedded NULs included: 6 gives 3.
    return length / sizeof(WCHAR);
}
