// The machine check: this computer's tokens against an inkmark's bindings, and the event texts of what
// was found.
#include "context/token_cipher.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/token_list.h"
#include "corvane/engine/token_readers.h"
#include "tokens/machine_identity.h"

#include <array>
#include <bit>
#include <cstring>

using namespace corvane::engine;

namespace {

// Decides whether this computer holds the tokens an inkmark is bound to. CheckTokens walks the
// bindings, has ReadLocalToken fetch each local value at most once per type, and compares it with
// the binding's stored, possibly enciphered, value. Matches are marked on the bindings, and
// BuildEventText words only marked ones, so it belongs after the check.
constexpr DWORD kKnownTypes =
    TOKEN_PRODUCT_ID | TOKEN_PROCESSOR_SERIAL | TOKEN_SMARTCARD | TOKEN_ETOKEN | TOKEN_PSN_DEMO;

// The slot of a token type among this computer's tokens; -1 for a type no reader reads.
int SlotOf(DWORD type) {
    // Types 1, 2, 4, 8 and 16 map to slots 0 to 4, so 8 gives 3. Zero or a combination of bits
    // gives -1.
    return std::has_single_bit(type) && (type & kKnownTypes) ? std::countr_zero(type) : -1;
}

// This computer's token of `type` into `value`; a reader's reason, or the check's own, goes to
// *messageId.
bool ReadLocalToken(DWORD type, DWORD matchMode, TaskSecret& value, int* messageId) {
    const TokenReaders& readers = CurrentTokenSources().readers;
    BYTE* bytes = nullptr;
    DWORD dwordLength = 0;
    int length = 0;
    bool read = false;
    switch (type) {
    case TOKEN_PRODUCT_ID:
        read = readers.productId(&bytes, &dwordLength);
        length = int(dwordLength);
        // This reader takes no message pointer, so its reason is set here, and only when every
        // type is required; otherwise CheckTokens replaces the message anyway.
        if (!read && matchMode == CCardNumberList::kFindEveryType)
            *messageId = int(ids::kCantGetProductId);
        break;
    case TOKEN_PROCESSOR_SERIAL:
        read = readers.processorSerial(&bytes, &length, messageId, FALSE);
        break;
    case TOKEN_SMARTCARD:
        read = readers.smartcard(&bytes, &length, messageId);
        break;
    case TOKEN_ETOKEN:
        read = readers.eToken(&bytes, &length, messageId);
        break;
    case TOKEN_PSN_DEMO:
        read = readers.psnDemo(&bytes, &dwordLength);
        length = int(dwordLength);
        if (!read)
            *messageId = int(ids::kCantGetPsnDemo);
        break;
    default:
        return false;
    }
    // A reader that reports success must also deliver bytes and a positive length. Whatever it did
    // allocate is freed here.
    if (!read || !bytes || length <= 0) {
        FreeTaskSecret(bytes, length > 0 ? size_t(length) : 0);
        return false;
    }
    value.bytes = bytes;
    value.length = ULONG(length);
    return true;
}

// The message of the first listed type, in the order 1, 2, 4, 8, 16, that was not found.
int MissingTypeMessage(DWORD types, DWORD found) {
    struct Missing {
        DWORD type;
        UINT message;
    };
    constexpr Missing kMessages[] = {
        {TOKEN_PRODUCT_ID, ids::kProductIdMissing}, {TOKEN_PROCESSOR_SERIAL, ids::kPsnMissing},
        {TOKEN_SMARTCARD, ids::kSmartcardMissing},  {TOKEN_ETOKEN, ids::kETokenMissing},
        {TOKEN_PSN_DEMO, ids::kPsnDemoMissing},
    };
    // With types 1 and 4 listed and only 1 found, the smartcard message results. If nothing listed
    // is missing, the general message does.
    for (const Missing& entry : kMessages) {
        if ((types & entry.type) && !(found & entry.type))
            return int(entry.message);
    }
    return int(ids::kNoValidToken);
}

} // namespace

BOOL CCardNumberList::CheckTokens(DWORD* foundTypes, int* messageId, const char* password, BOOL decipher) {
    const DWORD types = GetTypes();
    // An inkmark without bindings passes on any computer. This return and the next leave the
    // caller's *foundTypes and *messageId untouched.
    if (items_.empty() || types == 0)
        return TRUE;
    ISecurity* security = nullptr;
    if (decipher && (!holder_ || !holder_->IsSecurityValid() || !holder_->GetSecurity(&security)))
        return FALSE;
    DWORD ownFound = 0;
    int ownMessage = 0;
    DWORD& found = foundTypes ? *foundTypes : ownFound;
    int& message = messageId ? *messageId : ownMessage;
    WidePassword wide(password);
    found = 0;
    message = 0;
    const bool everyType = matchMode_ == kFindEveryType;

    std::array<TaskSecret, 5> local;
    std::array<bool, 5> read{};
    bool matched = false;
    for (const auto& binding : items_) {
        if (matched)
            break;
        const DWORD type = binding->GetType();
        const int slot = SlotOf(type);
        if (slot < 0 || !read[size_t(slot)]) {
            const bool ok = slot >= 0 && ReadLocalToken(type, matchMode_, local[size_t(slot)], &message);
            // One unreadable token already decides the check when every type is required, so the
            // loop stops and keeps the reader's reason. Otherwise another binding may still match.
            if (!ok && everyType)
                break;
            if (slot >= 0)
                read[size_t(slot)] = true; // each reader is asked once a check, whatever it answered
        }
        BYTE* stored = nullptr;
        const int storedLength = binding->GetSerial(&stored);
        TaskSecret plain;
        const BYTE* value = stored;
        ULONG length = storedLength > 0 ? ULONG(storedLength) : 0;
        if (decipher) {
            const bool deciphered =
                TransformValue(*security, CipherDirection::Decipher, wide.get(), stored, storedLength, plain);
            // A value that cannot be deciphered counts as a mismatch and does not end the check.
            value = deciphered ? plain.bytes : nullptr;
            length = deciphered ? plain.length : 0;
        }
        const TaskSecret* mine = slot >= 0 ? &local[size_t(slot)] : nullptr;
        // Equal lengths are established before memcmp, so it stays within both buffers, and an
        // empty value never matches.
        if (!mine || !mine->bytes || !value || length == 0 || length != mine->length ||
            std::memcmp(value, mine->bytes, length) != 0)
            continue;
        binding->SetFound();
        found |= type;
        // With types 1 and 4 required, finding 4 gives found = 4 and the loop goes on; finding 1
        // makes it 5 and ends it. One matching binding is enough for its type.
        matched = !everyType || found == types;
    }

    // A match clears any reason left by a reader that failed earlier. When every type is required,
    // such a reason outranks the missing-type message.
    if (matched)
        message = 0;
    else if (message == 0 || !everyType)
        message = everyType ? MissingTypeMessage(types, found) : int(ids::kNoValidToken);
    return matched;
}

BOOL CCardNumberList::BuildEventText(CString& out) const {
    out.Empty();
    for (const auto& binding : items_) {
        CString text;
        // Bindings that were not found, or yield no text, are skipped before the comma is added,
        // so no empty entries appear.
        if (!binding->IsFound() || !binding->GetText(int(eventDetail_), text))
            continue;
        if (!out.IsEmpty())
            out += ",";
        out += text;
    }
    return !out.IsEmpty();
}

BOOL CCardNumberList::GetProductIdEventText(DWORD foundTypes, CString& out) const {
    out.Empty();
    // Applies only when the check did not find the product ID and the list's flag asks for it to
    // be shown; on refusal the text stays empty.
    if ((foundTypes & TOKEN_PRODUCT_ID) || !(flags_ & kShowProductId))
        return FALSE;
    const auto station = StationText();
    if (!station)
        return FALSE;
    out = CString("Windows Product ID:") + station->c_str();
    return TRUE;
}
