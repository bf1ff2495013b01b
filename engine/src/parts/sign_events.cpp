// History entries and their list.
#include "corvane/engine/sign_events.h"

#include "context/scratch_context.h"
#include "corvane/base/strings.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/user_names.h"

#include <memory>

using namespace corvane::engine;

namespace {

// Keeps the signing history: each event carries a time, user, computer, action code and token
// text, and its list adds entries, words the current one and archives them. A new event takes the
// clock, user and computer at construction; AddEventWithTokens then replaces the time. Stored
// fields have a fixed order, and the optional texts at the end are each led by a presence word, so
// shorter records still load.
constexpr UINT kActionNames = 61576; // + code - 1

constexpr corvane::StringResource kActionStrings[] = {
    {kActionNames, "Created"},     {kActionNames + 1, "Updated"},  {kActionNames + 2, "Signed"},
    {kActionNames + 3, "Invalid"}, {kActionNames + 4, "Verified"},
};
const corvane::StringTable actionStrings(kActionStrings);

// A presence word: 0 or 1 is taken; anything else, or a record that ends, counts as 0 and is left unread
// for what follows.
DWORD ReadPresence(CArchive& ar) {
    const std::optional<DWORD> word = ar.PeekDWORD();
    if (!word || *word > 1)
        return 0;
    DWORD present = 0;
    ar >> present;
    return present;
}

} // namespace

IMPLEMENT_SERIAL(CSignEvent, CObject, VERSIONABLE_SCHEMA | 2)

CSignEvent::CSignEvent(DWORD code)
    : time_(CTime::GetCurrentTime()), user_(GetUserNameTrimmed()), computer_(GetComputerNameTrimmed()),
      code_(code) {}

CString CSignEvent::GetDateText() const {
    return time_.Format("%b %d,%Y,%H:%M");
}

CString CSignEvent::GetActionText() const {
    // Code 3 asks for string 61576 + 3 - 1 = 61578, "Signed". Without the range check, code 0
    // would ask for 61575, which the table lacks.
    if (code_ < kCreated || code_ > kVerified)
        return CString();
    return CString(LoadEngineString(kActionNames + code_ - 1));
}

CString CSignEvent::GetText() const {
    CString line = GetDateText() + " : " + GetActionText() + " by " + user_;
    if (!computer_.IsEmpty())
        line += " on " + computer_;
    return line;
}

void CSignEvent::Serialize(CArchive& ar) {
    ClearError();
    if (ar.IsStoring()) {
        try {
            // Both presence words are written as 1 even for empty texts, so the loading branch
            // goes on to read each text.
            ar << user_ << time_ << code_ << DWORD(1) << computer_ << DWORD(1) << token_;
        } catch (const CException&) {
            SetError(ids::kCantWriteData);
        }
        return;
    }
    // The archive hands out an object's schema once and then answers UINT(-1), so it is fetched
    // once and kept.
    const UINT schema = ar.GetObjectSchema();
    try {
        ar >> user_ >> time_ >> code_;
    } catch (const CException&) {
        SetError(ids::kFileNotReadable);
        return;
    }
    // Emptied before any early return, so an object loaded a second time cannot keep texts that
    // the new record lacks.
    computer_.Empty();
    token_.Empty();
    if (schema <= 1 || schema == UINT(-1))
        return;
    // The token text can only follow a computer name, so a 0 here ends the record for both.
    if (ReadPresence(ar) != 1)
        return;
    try {
        ar >> computer_;
    } catch (const CException&) {
        computer_.Empty();
        SetError(ids::kFileNotReadable);
        return;
    }
    if (ReadPresence(ar) != 1)
        return;
    try {
        ar >> token_;
    } catch (const CException&) {
        token_.Empty();
        SetError(ids::kFileNotReadable);
    }
}

BOOL CSignEventList::AddEventWithTokens(CTime time, DWORD code, const char* tokenText) {
    auto event = std::make_unique<CSignEvent>(code);
    event->SetTime(time);
    event->SetTokenText(tokenText);
    if (!Append(event.get()))
        return FALSE;
    // The list owns the event once Append succeeds. Until then unique_ptr does, and deletes it on
    // failure.
    event.release();
    return TRUE;
}

BOOL CSignEventList::AddEvent(DWORD code, const char* tokenText) {
    return AddEventWithTokens(CTime::GetCurrentTime(), code, tokenText);
}

BOOL CSignEventList::GetCurrentText(CString* text) const {
    const CSignEvent* current = GetCurrent();
    if (!current)
        return FALSE;
    // A null text turns the call into a test for a current entry.
    if (text)
        *text = current->GetText();
    return TRUE;
}

void CSignEventList::Serialize(CArchive& ar) {
    SerializeListRecord(ar);
}

BOOL CSignEventList::SerializeToStorage(IStorage* storage, BOOL loading) {
    return WithHolder(holder_, [&](CSecurityContext& context) {
        return SerializePartToStorage(*this, context, storage, "Signature events list", loading);
    });
}

HRESULT CSignEventList::SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    return WithHolder(holder_, [&](CSecurityContext& context) {
        return SerializePartToBlob(*this, context, records, index, capacity, loading);
    });
}
