// CFields, the object behind the Fields class: IFields over a CFieldList.
#pragma once

#include "corvane/services/common/free_threaded.h"
#include "corvane/services/fields.h"
#include "field_list.h"

namespace corvane::services {

class CFields : public FreeThreadedObject<IFields> {
public:
    explicit CFields(ModuleLock* module) : FreeThreadedObject(module) {}

    HRESULT AddField(LPWSTR fieldName, FIELD_MEDIUM* pFMedium) override;
    HRESULT GetFieldByIndex(ULONG dwIndex, FIELD_MEDIUM** ppFieldMediumOut,
                            LPWSTR* lpszFieldNameOut) override;
    HRESULT GetFieldByName(LPWSTR lpszFieldName, FIELD_MEDIUM** ppFieldMediumOut,
                           ULONG* pdwIndexOut) override;
    HRESULT GetFieldName(ULONG dwIndex, LPWSTR* ppFieldName) override;
    HRESULT RemoveField(ULONG dwIndex) override;
    HRESULT InsertField(ULONG dwIndex, LPWSTR fieldName, FIELD_MEDIUM* pFieldMediumIn) override;
    HRESULT GetFieldCount(ULONG* Count) override;
    HRESULT SetFieldByIndex(ULONG dwIndex, FIELD_MEDIUM* pFieldMediumIn) override;
    HRESULT SetFieldByName(LPWSTR lpszFieldName, FIELD_MEDIUM* pFieldMediumIn) override;
    HRESULT GetFieldIndex(LPWSTR fieldName, ULONG* index) override;

private:
    // Makes a field and places it before `index` (appends for an index at or past the end).
    HRESULT place(ULONG index, const WCHAR* name, const FIELD_MEDIUM& value);
    // Replaces the value of the field at `index`, keeping its name and place.
    HRESULT replace(ULONG index, const FIELD_MEDIUM& value);

    CFieldList fields_;
};

} // namespace corvane::services
