// Byte runs, enciphered items and record buffers of the signature data records.
#include "record_items.h"

#include "corvane/com/memory.h"
#include "corvane/services/results.h"

#include <cstring>

namespace corvane::services {

namespace {

using corvane::TaskBlocks;

using CipherCall = HRESULT (ISecurity::*)(LPWSTR, BYTE*, ULONG, ULONG, BYTE**, ULONG*, BYTE**, ULONG*);

// One call over every item that carries bytes; each result must be as long as its input.
HRESULT RunCipher(ISecurity* security, CipherCall call, std::span<CipherItem> items, bool enciphering) {
    // No item changes until the cipher call and its checks have passed, so a failure leaves them
    // all as they were.
    if (!security)
        return AMBR_E_MISSING_ARGUMENT;
    std::vector<CipherItem*> carried;
    std::vector<std::vector<BYTE>> inputs;
    for (CipherItem& item : items) {
        // One item already in the wanted state refuses the whole set, so nothing is enciphered or
        // deciphered twice.
        if (item.enciphered == enciphering)
            return E_UNEXPECTED;
        std::vector<BYTE> input = item.bytes;
        // The NUL is enciphered with the text, so "abc" goes in as 4 bytes and an empty text as 1;
        // an empty item that is not text is left out of the call.
        if (enciphering && item.text)
            input.push_back(0);
        if (input.empty())
            continue;
        carried.push_back(&item);
        inputs.push_back(std::move(input));
    }
    TaskBlocks output(carried.size());
    if (!carried.empty()) {
        std::vector<BYTE*> pointers;
        std::vector<ULONG> lengths;
        for (auto& input : inputs) {
            pointers.push_back(input.data());
            lengths.push_back(ULONG(input.size()));
        }
        if (const HRESULT hr = (security->*call)(nullptr, nullptr, 0, ULONG(carried.size()), pointers.data(),
                                                 lengths.data(), output.blocks.data(), output.sizes.data());
            FAILED(hr))
            return hr;
        for (size_t i = 0; i < carried.size(); ++i) {
            // WriteCipherItem derives the plain length from the enciphered one, so a result of
            // another length would make a false record.
            if (output.sizes[i] != inputs[i].size() || !output.blocks[i])
                return E_UNEXPECTED;
        }
    }
    for (size_t i = 0; i < carried.size(); ++i)
        carried[i]->bytes.assign(output.blocks[i], output.blocks[i] + output.sizes[i]);
    // Items left out of the call change state too, so that WriteCipherItem accepts an empty one.
    for (CipherItem& item : items) {
        item.enciphered = enciphering;
        // Takes off the NUL that was enciphered with the text: the 4 bytes of "abc" become 3
        // again.
        if (!enciphering && item.text)
            item = CipherItem::Text(item.AsText());
    }
    return S_OK;
}

} // namespace

BOOL ReadByteRun(CMemBuffer& buffer, bool zeroAllowed, std::vector<BYTE>& bytes) {
    DWORD length = 0;
    // The room is checked before the vector is made, so a damaged length does not decide how much
    // is allocated.
    if (!buffer.ReadDword(&length) || (length == 0 && !zeroAllowed) || !buffer.HasRoom(length))
        return FALSE;
    std::vector<BYTE> read(length);
    if (length && !buffer.Read(read.data(), length))
        return FALSE;
    bytes = std::move(read);
    return TRUE;
}

BOOL WriteByteRun(CMemBuffer& buffer, std::span<const BYTE> bytes) {
    // An empty run is its zero length alone, which ReadByteRun takes back only with zeroAllowed.
    return buffer.WriteDword(DWORD(bytes.size())) &&
           (bytes.empty() || buffer.Write(bytes.data(), DWORD(bytes.size())));
}

CipherItem CipherItem::Text(std::string_view text) {
    return {true, std::vector<BYTE>(text.begin(), text.end()), false};
}

CipherItem CipherItem::Bytes(std::span<const BYTE> bytes) {
    return {false, std::vector<BYTE>(bytes.begin(), bytes.end()), false};
}

DWORD CipherItem::RecordSize() const {
    // The 8 bytes are the two 32-bit lengths WriteCipherItem puts first. For a text the result is
    // final only once it is enciphered: "abc" gives 11 before and 12 after.
    return 8 + DWORD(bytes.size());
}

std::string CipherItem::AsText() const {
    const auto* chars = reinterpret_cast<const char*>(bytes.data());
    // The search is bounded by the item's size, because deciphered bytes need not contain a NUL.
    return bytes.empty() ? std::string() : std::string(chars, strnlen(chars, bytes.size()));
}

HRESULT EncipherItems(ISecurity* security, std::span<CipherItem> items) {
    return RunCipher(security, &ISecurity::EncryptData, items, true);
}

HRESULT DecipherItems(ISecurity* security, std::span<CipherItem> items) {
    return RunCipher(security, &ISecurity::DecryptData, items, false);
}

BOOL WriteCipherItem(CMemBuffer& buffer, const CipherItem& item) {
    if (!item.enciphered)
        return FALSE;
    // A text's plain length leaves out the NUL that was enciphered with it.
    const DWORD plainLength =
        item.text && !item.bytes.empty() ? DWORD(item.bytes.size() - 1) : DWORD(item.bytes.size());
    // An enciphered "abc" is written as 3, then 4, then its 4 bytes.
    return buffer.WriteDword(plainLength) && WriteByteRun(buffer, item.bytes);
}

BOOL ReadCipherItem(CMemBuffer& buffer, bool text, CipherItem& item) {
    DWORD plainLength = 0;
    DWORD encipheredLength = 0;
    if (!buffer.ReadDword(&plainLength) || !buffer.ReadDword(&encipheredLength))
        return FALSE;
    // Added in 64 bits: in 32, a text's plain length of 0xFFFFFFFF plus 1 would wrap to 0 and
    // match an enciphered length of 0.
    if (ULONGLONG(encipheredLength) != ULONGLONG(plainLength) + (text ? 1 : 0) ||
        !buffer.HasRoom(encipheredLength))
        return FALSE;
    CipherItem read{text, std::vector<BYTE>(encipheredLength), true};
    if (encipheredLength && !buffer.Read(read.bytes.data(), encipheredLength))
        return FALSE;
    item = std::move(read);
    return TRUE;
}

HRESULT HandOutRecord(RAW_SIGNDATA* out, BYTE* data, DWORD size) {
    // Passes the pointer on without copying, so the block must outlive its use through the record.
    out->lpData = data;
    out->dwSize = size;
    return S_OK;
}

HRESULT AttachRecord(CMemBuffer& buffer, const RAW_SIGNDATA* record) {
    if (!record)
        return AMBR_E_MISSING_ARGUMENT;
    // A record without data counts as empty, whatever size it states.
    buffer.Attach(static_cast<const void*>(record->lpData), record->lpData ? record->dwSize : 0);
    return S_OK;
}

HRESULT CheckSecurity(ISecurity* security) {
    return security ? security->IsValid() : AMBR_E_MISSING_ARGUMENT;
}

} // namespace corvane::services
