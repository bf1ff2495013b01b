// Inkmark identifiers and their sorted list.
#include "corvane/engine/sign_ids.h"

#include "context/scratch_context.h"
#include "corvane/engine/string_ids.h"
#include "corvane/mfc/ctime.h"

using namespace corvane::engine;

// Holds 32-bit identifiers in ascending order without repeats, as far as they enter through
// AddSorted, and reads them back through a cursor that AddSorted and MoveTo set.
IMPLEMENT_SERIAL(CSignID, CObject, VERSIONABLE_SCHEMA | 1)

void CSignID::SetToNow() {
    // Whole seconds cut to 32 bits: two identifiers made within one second are equal, and
    // AddSorted merges them.
    id_ = DWORD(CTime::GetCurrentTime().GetTime());
}

void CSignID::Serialize(CArchive& ar) {
    ClearError();
    try {
        if (ar.IsStoring()) {
            ar << id_;
            return;
        }
        // Called for its effect, taking the schema off the archive; the layout does not depend on
        // it.
        ar.GetObjectSchema();
        DWORD id = 0;
        ar >> id;
        id_ = id;
    } catch (const CException&) {
        SetError(ar.IsStoring() ? ids::kCantWriteData : ids::kFileNotReadable);
    }
}

// The id must be a heap object not yet listed. TRUE means the list has taken it, or deleted it as
// a duplicate, so use the cursor's entry afterwards; on FALSE it stays with the caller.
BOOL CSignIDList::AddSorted(CSignID* id) {
    if (!id)
        return FALSE;
    size_t at = 0;
    while (at < items_.size() && items_[at]->GetId() < id->GetId())
        ++at;
    if (at < items_.size() && items_[at]->GetId() == id->GetId()) {
        delete id;
        cursor_ = at;
        return TRUE;
    }
    try {
        items_.emplace(items_.begin() + long(at), id);
    } catch (const std::bad_alloc&) {
        CPartList::MoveTo(items_.size());
        return FALSE;
    }
    cursor_ = at;
    return TRUE;
}

BOOL CSignIDList::GetCurrentId(DWORD* id) const {
    const CSignID* current = GetCurrent();
    // Zero counts as no identifier, even when an entry holds it.
    if (!current || current->GetId() == 0)
        return FALSE;
    if (id)
        *id = current->GetId();
    return TRUE;
}

BOOL CSignIDList::MoveTo(int index) {
    return CPartList::MoveTo(index < 0 ? items_.size() : size_t(index));
}

BOOL CSignIDList::GetIdAt(int index, DWORD* id) {
    // An index outside the list names no identifier (the cursor still moves to the last one).
    return MoveTo(index) && GetCurrentId(id);
}

void CSignIDList::Serialize(CArchive& ar) {
    SerializeListRecord(ar);
}

HRESULT CSignIDList::SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    return WithHolder(holder_, [&](CSecurityContext& context) {
        return SerializePartToBlob(*this, context, records, index, capacity, loading);
    });
}
