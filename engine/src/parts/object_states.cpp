// The object states record: three plain texts and a font.
#include "corvane/engine/object_states.h"

#include "context/scratch_context.h"
#include "corvane/base/strings.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"

using namespace corvane::engine;

namespace {

// Keeps three state texts and a font, starting from built-in texts, and stores them as one record
// that is not enciphered. Serialize alone defines the record's layout; the storage and blob paths
// run it. A missing holder is no failure here: a scratch context takes its place for the length of
// the call.
constexpr UINT kUnsignedText = 40100;
constexpr UINT kValidText = 40200;
constexpr UINT kInvalidText = 40300;

constexpr corvane::StringResource kStateStrings[] = {
    {kUnsignedText, "Unsigned"},
    {kValidText, "VALID"},
    {kInvalidText, "INVALID"},
};
const corvane::StringTable stateStrings(kStateStrings);

} // namespace

IMPLEMENT_SERIAL(CObjectState, CObject, VERSIONABLE_SCHEMA | 1)

CObjectState::CObjectState()
    : valid_(LoadEngineString(kValidText)), unsigned_(LoadEngineString(kUnsignedText)),
      invalid_(LoadEngineString(kInvalidText)) {}

// The holder is taken over too, so afterwards both objects report their errors to the same
// context.
CObjectState& CObjectState::operator=(const CObjectState& other) {
    valid_ = other.valid_;
    unsigned_ = other.unsigned_;
    invalid_ = other.invalid_;
    font_ = other.font_;
    holder_ = other.holder_;
    return *this;
}

// The one place that maps a state to its text. An unknown state gives null, which the setter and
// the getter both test for.
CString* CObjectState::Text(int state) {
    switch (state) {
    case kValid:
        return &valid_;
    case kUnsigned:
        return &unsigned_;
    case kInvalid:
        return &invalid_;
    default:
        return nullptr;
    }
}

const CString* CObjectState::Text(int state) const {
    // Casting const away is harmless because the other overload only picks an address.
    return const_cast<CObjectState*>(this)->Text(state);
}

// A text for an unknown state is dropped without an error.
void CObjectState::SetStateText(int state, const CString& text) {
    if (CString* stored = Text(state))
        *stored = text;
}

// An unknown state gives an empty text, which the caller cannot tell from a stored empty one.
CString CObjectState::GetStateText(int state) const {
    const CString* stored = Text(state);
    return stored ? *stored : CString();
}

void CObjectState::Serialize(CArchive& ar) {
    const HolderOrScratch context(holder_);
    (*context).ClearError();
    if (!SerializePartClass(ar, GetThisClass(), *context))
        return;
    RunPartRecord(ar, *context, [&] {
        if (ar.IsStoring()) {
            // The loading branch must read in this same order: valid, unsigned, invalid, then the
            // font.
            ar << valid_ << unsigned_ << invalid_;
            WriteLogFont(ar, font_);
            return;
        }
        // Locals take the values first, so a record that breaks off in the middle leaves the
        // object whole.
        CString valid, unsignedText, invalid;
        LOGFONT font;
        ar >> valid >> unsignedText >> invalid;
        ReadLogFont(ar, font);
        // Replaced only when all four were read.
        valid_ = valid;
        unsigned_ = unsignedText;
        invalid_ = invalid;
        font_ = font;
    });
}

BOOL CObjectState::SerializeToStorage(IStorage* storage, BOOL loading) {
    return WithHolder(holder_, [&](CSecurityContext& context) {
        return SerializePartToStorage(*this, context, storage, "Object states data", loading);
    });
}

HRESULT CObjectState::SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    return WithHolder(holder_, [&](CSecurityContext& context) {
        return SerializePartToBlob(*this, context, records, index, capacity, loading);
    });
}
