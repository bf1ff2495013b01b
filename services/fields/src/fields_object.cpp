/*
 * Implements the IFields calls over a CFieldList and turns bad indexes, unknown names and failed
 * copies into HRESULTs. Values come in through place, which completes an item before it touches
 * the list, and go out through copyOut, so the caller and the list share no memory. The setters go
 * through replace, which inserts a new item and then removes the old one.
 */
#include "fields_object.h"

#include "corvane/com/memory.h"
#include "corvane/services/common/wide_text.h"
#include "corvane/services/results.h"
#include "field_value.h"

#include <memory>

namespace corvane::services {

namespace {

// A copy of `value` in a new task-memory record; null when memory fails or it cannot be copied.
FIELD_MEDIUM* copyOut(const FIELD_MEDIUM& value) {
    auto* record = static_cast<FIELD_MEDIUM*>(CoTaskMemAlloc(sizeof(FIELD_MEDIUM)));
    // A failed copy leaves nothing allocated inside, so only the record is freed. Memory is not
    // the only cause: a bitmap without bytes is accepted on the way in but refused here.
    if (record && !copyFieldValue(value, *record, CopyDirection::Out)) {
        CoTaskMemFree(record);
        return nullptr;
    }
    return record;
}

} // namespace

HRESULT CFields::place(ULONG index, const WCHAR* name, const FIELD_MEDIUM& value) {
    auto item = std::make_unique<CFieldItem>();
    // The item stays with the unique_ptr until the list takes it, so each early return deletes it.
    // This error also covers a value type that copyFieldValue refuses.
    if (!item->assign(name, value))
        return E_OUTOFMEMORY;
    const bool placed =
        index >= fields_.count() ? fields_.append(item.get()) : fields_.insertBefore(index, item.get());
    if (!placed)
        return E_OUTOFMEMORY;
    // The list deletes the item from here on. Releasing it before the check would leak it when
    // placing fails.
    item.release();
    return S_OK;
}

HRESULT CFields::replace(ULONG index, const FIELD_MEDIUM& value) {
    // The new field goes in before the old one, which is then removed: a failed copy leaves the old value.
    bool ok = true;
    WCHAR* name = copyWide(fields_.at(index)->name(), ok);
    if (!ok)
        return E_OUTOFMEMORY;
    const HRESULT hr = place(index, name, value);
    // The new item holds its own copy of the name, so this one goes whether or not placing worked.
    CoTaskMemFree(name);
    if (FAILED(hr))
        return hr;
    // The insertion pushed the old field up by one. Replacing index 2 of 5 puts the new field at 2
    // and the old one at 3, and index 3 is removed.
    return fields_.remove(index + 1) ? S_OK : E_FAIL;
}

HRESULT CFields::AddField(LPWSTR fieldName, FIELD_MEDIUM* pFMedium) {
    if (!fieldName || !pFMedium)
        return E_INVALIDARG;
    // An index equal to the count makes place append. Names are not checked for duplicates; a
    // search by name finds the first.
    return place(fields_.count(), fieldName, *pFMedium);
}

HRESULT CFields::GetFieldByIndex(ULONG dwIndex, FIELD_MEDIUM** ppFieldMediumOut, LPWSTR* lpszFieldNameOut) {
    if (dwIndex >= fields_.count())
        return AMBR_E_INDEX_OUT_OF_RANGE;
    if (!ppFieldMediumOut)
        return E_INVALIDARG;
    const CFieldItem* item = fields_.at(dwIndex);
    bool ok = true;
    *lpszFieldNameOut = copyWide(item->name(), ok);
    if (!ok)
        return E_OUTOFMEMORY;
    *ppFieldMediumOut = copyOut(item->value());
    if (!*ppFieldMediumOut) {
        // The name was already handed out, so it is taken back: after a failure the caller has
        // nothing to free.
        CoTaskMemFree(*lpszFieldNameOut);
        *lpszFieldNameOut = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CFields::GetFieldByName(LPWSTR lpszFieldName, FIELD_MEDIUM** ppFieldMediumOut, ULONG* pdwIndexOut) {
    if (!lpszFieldName || !ppFieldMediumOut)
        return E_INVALIDARG;
    ULONG index = 0;
    if (!fields_.find(lpszFieldName, index))
        return E_OUTOFMEMORY;
    *pdwIndexOut = index;
    *ppFieldMediumOut = copyOut(fields_.at(index)->value());
    return *ppFieldMediumOut ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFields::GetFieldName(ULONG dwIndex, LPWSTR* ppFieldName) {
    if (dwIndex >= fields_.count())
        return AMBR_E_INDEX_OUT_OF_RANGE;
    bool ok = true;
    *ppFieldName = copyWide(fields_.at(dwIndex)->name(), ok);
    // A field with an empty name gives null together with S_OK, because copyWide makes no copy of
    // an empty text.
    return ok ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFields::RemoveField(ULONG dwIndex) {
    if (dwIndex >= fields_.count())
        return AMBR_E_INDEX_OUT_OF_RANGE;
    // The fields behind the removed one move down by one index.
    return fields_.remove(dwIndex) ? S_OK : E_FAIL;
}

HRESULT CFields::InsertField(ULONG dwIndex, LPWSTR fieldName, FIELD_MEDIUM* pFieldMediumIn) {
    // The index must belong to an existing field. One equal to the count is refused here although
    // place would append, so an empty list can only be filled through AddField.
    if (dwIndex >= fields_.count())
        return AMBR_E_INDEX_OUT_OF_RANGE;
    if (!pFieldMediumIn || !fieldName)
        return E_INVALIDARG;
    return place(dwIndex, fieldName, *pFieldMediumIn);
}

HRESULT CFields::GetFieldCount(ULONG* Count) {
    *Count = fields_.count();
    return S_OK;
}

HRESULT CFields::SetFieldByIndex(ULONG dwIndex, FIELD_MEDIUM* pFieldMediumIn) {
    if (dwIndex >= fields_.count())
        return AMBR_E_INDEX_OUT_OF_RANGE;
    if (!pFieldMediumIn)
        return E_INVALIDARG;
    return replace(dwIndex, *pFieldMediumIn);
}

HRESULT CFields::SetFieldByName(LPWSTR lpszFieldName, FIELD_MEDIUM* pFieldMediumIn) {
    ULONG index = 0;
    if (!lpszFieldName || !pFieldMediumIn || !fields_.find(lpszFieldName, index))
        return E_FAIL;
    // Any failure of replace becomes E_FAIL here, while SetFieldByIndex passes the code on.
    return SUCCEEDED(replace(index, *pFieldMediumIn)) ? S_OK : E_FAIL;
}

HRESULT CFields::GetFieldIndex(LPWSTR fieldName, ULONG* index) {
    if (!fieldName || !index)
        return E_INVALIDARG;
    // find writes the index only on a match, so the caller's variable is unchanged when E_FAIL is
    // returned.
    return fields_.find(fieldName, *index) ? S_OK : E_FAIL;
}

} // namespace corvane::services
