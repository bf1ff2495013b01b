// An earlier inkmark of the same document as the running object table offers it to a later one: it answers
// every automation member with `valid` and records which members it was asked. `dispatchIid` is the
// dispatch interface the later inkmark asks the object for.
#pragma once

#include "corvane/com/automation.h"
#include "corvane/com/object.h"

#include <vector>

namespace corvane::testing {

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

} // namespace corvane::testing
