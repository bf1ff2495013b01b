// What the signature data records are built of besides the archive's own forms (corvane/mfc/mem_buffer.h):
// byte runs, enciphered items, and the task-memory record that a writer fills exactly.
#pragma once

#include "corvane/com/memory.h"
#include "corvane/mfc/mem_buffer.h"
#include "corvane/services/results.h"
#include "corvane/services/security.h"

#include <span>
#include <string>
#include <vector>

namespace corvane::services {

// A DWORD n, then n bytes. 0 when n bytes are not left, or n is 0 and `zeroAllowed` is not set.
BOOL ReadByteRun(CMemBuffer& buffer, bool zeroAllowed, std::vector<BYTE>& bytes);
BOOL WriteByteRun(CMemBuffer& buffer, std::span<const BYTE> bytes);

// One enciphered item: a text (enciphered with its NUL, stored with its length without it) or bytes.
struct CipherItem {
    bool text = false;
    std::vector<BYTE> bytes; // the plaintext (a text without its NUL), or the enciphered bytes
    bool enciphered = false;

    static CipherItem Text(std::string_view text);
    static CipherItem Bytes(std::span<const BYTE> bytes);
    // Bytes in a record: the two lengths and the enciphered bytes.
    DWORD RecordSize() const;
    // A text item up to its first NUL.
    std::string AsText() const;
};

// The items of one record are enciphered by one call of the Security object (its session key: no password,
// no init data) and deciphered by one call, in record order. An empty byte item carries nothing and takes
// no part in the call, as the engine writes it.
HRESULT EncipherItems(ISecurity* security, std::span<CipherItem> items);
HRESULT DecipherItems(ISecurity* security, std::span<CipherItem> items);
// Plain length, enciphered length, enciphered bytes.
BOOL WriteCipherItem(CMemBuffer& buffer, const CipherItem& item);
// The lengths must describe the same bytes (a text carries its NUL too) and the bytes must be there.
BOOL ReadCipherItem(CMemBuffer& buffer, bool text, CipherItem& item);

// A record of `size` bytes in task memory, filled by `write` through a cursor over exactly those bytes;
// handed to `out` only when `write` succeeded and filled every byte. E_OUTOFMEMORY otherwise.
template <class Write> HRESULT WriteRecord(RAW_SIGNDATA* out, ULONGLONG size, Write&& write);

// A cursor over a record's bytes; 0x80400209 for a null record.
HRESULT AttachRecord(CMemBuffer& buffer, const RAW_SIGNDATA* record);

// A record with enciphered items: 0x80400209 without a Security object, else the result of its IsValid.
HRESULT CheckSecurity(ISecurity* security);

// ---- implementation of the template

HRESULT HandOutRecord(RAW_SIGNDATA* out, BYTE* data, DWORD size);

template <class Write> HRESULT WriteRecord(RAW_SIGNDATA* out, ULONGLONG size, Write&& write) {
    if (!out)
        return AMBR_E_MISSING_ARGUMENT;
    if (size == 0 || size > DWORD(-1))
        return E_OUTOFMEMORY;
    auto* data = static_cast<BYTE*>(CoTaskMemAlloc(size_t(size)));
    if (!data)
        return E_OUTOFMEMORY;
    CMemBuffer buffer;
    buffer.Attach(data, DWORD(size));
    if (!write(buffer) || buffer.GetRemaining() != 0) {
        CoTaskMemFree(data);
        return E_OUTOFMEMORY;
    }
    return HandOutRecord(out, data, DWORD(size));
}

} // namespace corvane::services
