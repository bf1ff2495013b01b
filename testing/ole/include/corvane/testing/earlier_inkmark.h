// Earlier inkmarks of a document as a later one meets them: objects in the running object table under the
// document's item monikers, and the setting by which the later one judges them.
#pragma once

#include "corvane/base/registry.h"
#include "corvane/com/automation.h"
#include "corvane/com/moniker.h"
#include "corvane/com/object.h"
#include "item_monikers.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace corvane::testing {

// An earlier inkmark: it answers every automation member with `valid` and records which members it was
// asked. `dispatchIid` is the dispatch interface the later inkmark asks the object for.
class EarlierInkmark : public ComObject<IDispatch> {
public:
    explicit EarlierInkmark(REFIID dispatchIid) : m_dispatchIid(dispatchIid) {}

    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        asked.push_back(member);
        if (result) {
            result->vt = VT_BOOL;
            result->boolVal = valid ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }

    BOOL valid = TRUE;
    std::vector<DISPID> asked;

protected:
    HRESULT queryOther(REFIID riid, void** object) override {
        if (riid != m_dispatchIid)
            return ComObject::queryOther(riid, object);
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }

private:
    IID m_dispatchIid;
};

// Registers `object` as inkmark `id` of the document `app`.`doc` until the returned cookie is revoked.
inline DWORD RegisterEarlierInkmark(IUnknown* object, const char* app, const char* doc, DWORD id) {
    ComPtr<IMoniker> moniker;
    EXPECT_EQ(CreateInkmarkItemMoniker(app, doc, id, moniker.put()), S_OK);
    ComPtr<IRunningObjectTable> table;
    EXPECT_EQ(GetRunningObjectTable(0, table.put()), S_OK);
    DWORD cookie = 0;
    EXPECT_TRUE(SUCCEEDED(table->Register(0, object, moniker.get(), &cookie)));
    return cookie;
}

inline void RevokeEarlierInkmark(DWORD cookie) {
    ComPtr<IRunningObjectTable> table;
    GetRunningObjectTable(0, table.put());
    table->Revoke(cookie);
}

// "VerifyOption" as a macro leaves it: "1" judges an earlier inkmark by its state, anything else has it
// verify itself.
inline void SetVerifyOption(const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                              "Software\\VB and VBA Program Settings\\VerifySetting\\Setting", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "VerifyOption", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                             DWORD(std::strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace corvane::testing
