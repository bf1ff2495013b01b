// CObList's archive form.
#include "corvane/mfc/ob_list.h"

#include "corvane/mfc/archive.h"

#include <cassert>
#include <memory>

// Stores a list as a count followed by its objects, and loads it by appending that many objects to
// what the list already holds.
IMPLEMENT_DYNAMIC(CObList, CObject)

CObject* CObList::RemoveHead() {
    // Calling this on an empty list is a caller's error, caught only where assert is enabled. The
    // object is not deleted; the caller gets the pointer.
    assert(!items_.empty());
    CObject* object = items_.front();
    items_.pop_front();
    return object;
}

void CObList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD(items_.size()));
        for (CObject* object : items_)
            ar.WriteObject(object);
        return;
    }
    for (DWORD n = ar.ReadCount(); n > 0; --n) {
        std::unique_ptr<CObject> object = ar.ReadObject(RUNTIME_CLASS(CObject));
        // The unique_ptr lets go only after AddTail has succeeded, so a throw in between frees the
        // object. If a later read throws, the items already added stay in the list.
        AddTail(object.get());
        object.release();
    }
}
