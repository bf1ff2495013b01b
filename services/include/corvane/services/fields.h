// IFields: an ordered list of named, typed values (FIELD_MEDIUM). The list keeps deep copies of what it is
// given and hands out deep copies in task memory.
#pragma once

#include "corvane/services/identifiers.h"
#include "corvane/services/records.h"

struct IFields : IUnknown {
    virtual HRESULT AddField(LPWSTR fieldName, FIELD_MEDIUM* pFMedium) = 0;
    virtual HRESULT GetFieldByIndex(ULONG dwIndex, FIELD_MEDIUM** ppFieldMediumOut,
                                    LPWSTR* lpszFieldNameOut) = 0;
    virtual HRESULT GetFieldByName(LPWSTR lpszFieldName, FIELD_MEDIUM** ppFieldMediumOut,
                                   ULONG* pdwIndexOut) = 0;
    virtual HRESULT GetFieldName(ULONG dwIndex, LPWSTR* ppFieldName) = 0;
    virtual HRESULT RemoveField(ULONG dwIndex) = 0;
    virtual HRESULT InsertField(ULONG dwIndex, LPWSTR fieldName, FIELD_MEDIUM* pFieldMediumIn) = 0;
    virtual HRESULT GetFieldCount(ULONG* Count) = 0;
    virtual HRESULT SetFieldByIndex(ULONG dwIndex, FIELD_MEDIUM* pFieldMediumIn) = 0;
    virtual HRESULT SetFieldByName(LPWSTR lpszFieldName, FIELD_MEDIUM* pFieldMediumIn) = 0;
    virtual HRESULT GetFieldIndex(LPWSTR fieldName, ULONG* index) = 0;
};
CORVANE_INTERFACE(IFields, IUnknown, IID_IFields)
