// The token list: its bindings, their values enciphered under the signer's password, and its record.
#include "corvane/engine/token_list.h"

#include "context/scratch_context.h"
#include "context/token_cipher.h"
#include "corvane/engine/string_ids.h"

#include <cstring>

using namespace corvane::engine;

// Keeps bindings it owns together with a match mode, event detail and flags, and copies, searches,
// enciphers and archives them. Copy and Transform first build new bindings apart and then pass
// them to AppendAll, which releases each pointer only after Append has accepted it, so the vector
// still frees those left over. Transform takes its security object from the holder, and Serialize
// reports item and option errors there.
BOOL CCardNumberList::AppendAll(std::vector<std::unique_ptr<CCardNumber>>& bindings) {
    for (auto& binding : bindings) {
        if (!Append(binding.get()))
            return FALSE;
        binding.release();
    }
    return TRUE;
}

void CCardNumberList::Copy(const CCardNumberList& source) {
    if (&source == this)
        return;
    // The copies are made before this list is touched; if one of them throws, the list keeps its
    // old content.
    std::vector<std::unique_ptr<CCardNumber>> copies;
    for (const auto& binding : source.items_)
        copies.push_back(std::make_unique<CCardNumber>(*binding));
    holder_ = source.holder_;
    matchMode_ = source.matchMode_;
    eventDetail_ = source.eventDetail_;
    flags_ = source.flags_;
    RemoveAll();
    AppendAll(copies);
}

BOOL CCardNumberList::Add(CCardNumber* binding) {
    // As in AppendAll, the list owns the binding only when TRUE comes back; after FALSE it is
    // still the caller's.
    return binding && Append(binding);
}

BOOL CCardNumberList::RemoveAt(int index) {
    if (index < 0 || size_t(index) >= items_.size())
        return FALSE;
    items_.erase(items_.begin() + index);
    // Erasing shifts the later bindings down, so a position kept from before could point at
    // another one or past the end.
    MoveFirst();
    return TRUE;
}

BOOL CCardNumberList::Find(DWORD type, const BYTE* value, int length, int* index) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        BYTE* held = nullptr;
        const int heldLength = items_[i]->GetSerial(&held);
        // Type, length and bytes must all agree. With a length of 0 there are no bytes to compare,
        // and type and length decide alone.
        if (items_[i]->GetType() == type && heldLength == length &&
            (length <= 0 || (value && held && std::memcmp(held, value, size_t(length)) == 0))) {
            if (index)
                *index = int(i);
            return TRUE;
        }
    }
    if (index)
        *index = -1;
    return FALSE;
}

DWORD CCardNumberList::GetTypes() const {
    DWORD types = 0;
    // Types are bits: bindings of types 2, 4 and 4 give 6.
    for (const auto& binding : items_)
        types |= binding->GetType();
    return types;
}

BOOL CCardNumberList::EncryptTo(CCardNumberList* source, const char* password) {
    return source && Transform(*source, *this, password, TRUE);
}

// The roles are swapped here: this list is read and the target receives. In both directions it is
// this list's holder that supplies the security object.
BOOL CCardNumberList::DecryptTo(CCardNumberList* target, const char* password) {
    return target && Transform(*this, *target, password, FALSE);
}

BOOL CCardNumberList::Transform(CCardNumberList& reading, CCardNumberList& receiving, const char* password,
                                BOOL encipher) {
    ISecurity* security = nullptr;
    // These refusals, an empty reading list among them, leave the receiving list untouched. A
    // failure further down empties it, so it never holds only part of the values.
    if (!holder_ || !holder_->IsSecurityValid() || !holder_->GetSecurity(&security) || reading.IsEmpty())
        return FALSE;
    WidePassword wide(password);
    const CipherDirection direction = encipher ? CipherDirection::Encipher : CipherDirection::Decipher;
    // Made apart first, so that a list may be transformed into itself.
    std::vector<std::unique_ptr<CCardNumber>> made;
    BOOL ok = TRUE;
    for (const auto& binding : reading.items_) {
        BYTE* value = nullptr;
        const int length = binding->GetSerial(&value);
        TaskSecret result;
        if (!TransformValue(*security, direction, wide.get(), value, length, result)) {
            ok = FALSE;
            break;
        }
        auto copy = std::make_unique<CCardNumber>();
        // Read before Release gives the buffer away, because the length belongs to the same
        // object.
        const int resultLength = int(result.length);
        copy->Set(result.Release(), resultLength, binding->GetDescription(), binding->GetType(),
                  binding->GetFlags());
        made.push_back(std::move(copy));
    }
    // Taken before RemoveAll, since reading and receiving may be the same list.
    const DWORD matchMode = reading.matchMode_;
    const DWORD eventDetail = reading.eventDetail_;
    const DWORD flags = reading.flags_;
    receiving.RemoveAll();
    if (ok && !receiving.AppendAll(made)) {
        receiving.RemoveAll();
        ok = FALSE;
    }
    receiving.matchMode_ = matchMode;
    receiving.eventDetail_ = eventDetail;
    receiving.flags_ = flags;
    return ok;
}

BOOL CCardNumberList::CheckItemErrors() {
    for (const auto& binding : items_) {
        if (const DWORD error = binding->GetError()) {
            // Only the first binding's error reaches the holder, and TRUE here means that one was
            // found.
            if (holder_)
                holder_->SetError(int(error));
            return TRUE;
        }
    }
    return FALSE;
}

void CCardNumberList::Serialize(CArchive& ar) {
    if (!SerializeItemList(ar) || CheckItemErrors() || Failed())
        return;

    // The order here is the order in the record, and the defaults below follow it by index.
    DWORD* const options[] = {&matchMode_, &eventDetail_, &flags_};
    if (ar.IsStoring()) {
        // A list whose options did not reach the record would load with the defaults, the weaker match
        // mode among them: that is a failed store, not a success.
        try {
            for (const DWORD* option : options)
                ar << *option;
        } catch (const CException&) {
            if (holder_)
                holder_->SetError(int(ids::kCantWriteData));
        }
        return;
    }
    // Records written without options, or cut short among them, load the rest with the defaults.
    const DWORD defaults[] = {kFindAnyToken, kEventTypes, kShowProductId};
    bool ended = false;
    for (size_t i = 0; i < std::size(options); ++i) {
        // Once one option is absent the later ones are not tried. A record with a single option
        // left gives the match mode, and the other two take their defaults.
        ended = ended || !ar.PeekDWORD();
        if (ended)
            *options[i] = defaults[i];
        else
            ar >> *options[i];
    }
    MoveLast();
}

HRESULT CCardNumberList::SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    return WithHolder(holder_, [&](CSecurityContext& context) {
        return SerializePartToBlob(*this, context, records, index, capacity, loading);
    });
}
