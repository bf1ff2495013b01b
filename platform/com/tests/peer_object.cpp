/*
 * Implements an automation object that is called by member number alone, since it offers neither
 * type information nor name look-up. Invoke picks the member, builds its answer in a local variant
 * and hands that to the caller at the end, while a failing step's code becomes the return value.
 * Constructors and destructors keep a process-wide count, which one member reports and which
 * triggers a callback when it falls to zero.
 */
#include "peer_object.h"

#include "corvane/com/dispatch.h"
#include "corvane/com/moniker.h"
#include "corvane/com/object.h"

#include <atomic>
#include <unistd.h>

namespace corvane::testing {

namespace {

std::atomic<LONG> live{0};
void (*lastGone)() = nullptr;

class PeerObject final : public ComObject<IDispatch, IPersist> {
public:
    PeerObject() { ++live; }
    ~PeerObject() override {
        // Testing the result of the decrement itself lets only the destructor that reaches zero
        // run the callback. It runs again if new objects are made and the count returns to zero.
        if (--live == 0 && lastGone)
            lastGone();
    }

    HRESULT GetClassID(CLSID* clsid) override {
        *clsid = CLSID_TestPeer;
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT*) override {
        // Arguments arrive last first.
        const auto argument = [&](UINT index) -> VARIANT& {
            // With two arguments, argument(0) is rgvarg[1] and argument(1) is rgvarg[0]. The index
            // must be below cArgs.
            return params->rgvarg[params->cArgs - 1 - index];
        };
        VARIANT answer;
        VariantInit(&answer);
        HRESULT hr = S_OK;
        switch (member) {
        case kEcho:
            hr = VariantCopy(&answer, &argument(0));
            break;
        case kCallBack:
            hr = invokeDispatch(argument(0).pdispVal, argument(1).lVal, DISPATCH_METHOD, {}, &answer);
            break;
        case kIsSelf: {
            ComPtr<IUnknown> identity;
            // COM identity is defined by the IUnknown pointer alone; two other interface pointers
            // may differ and still belong to one object.
            argument(0).punkVal->QueryInterface(IID_IUnknown, identity.putVoid());
            answer.vt = VT_BOOL;
            answer.boolVal = identity.get() == innerUnknown() ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
        case kMakeChild:
            answer.vt = VT_DISPATCH;
            // The new object's single reference passes into the answer, so no AddRef is needed.
            answer.pdispVal = makePeerObject();
            break;
        case kProcess:
            answer.vt = VT_I4;
            answer.lVal = LONG(::getpid());
            break;
        case kLive:
            answer.vt = VT_I4;
            answer.lVal = live;
            break;
        case kRegister: {
            ComPtr<IMoniker> moniker;
            ComPtr<IRunningObjectTable> table;
            DWORD cookie = 0;
            // Argument 0 is the object and argument 1 its name. The cookie stays 0 if a step
            // before Register fails.
            hr = CreateItemMoniker(u"!", argument(1).bstrVal, moniker.put());
            if (SUCCEEDED(hr))
                hr = GetRunningObjectTable(0, table.put());
            if (SUCCEEDED(hr))
                hr = table->Register(0, argument(0).punkVal, moniker.get(), &cookie);
            answer.vt = VT_I4;
            answer.lVal = LONG(cookie);
            break;
        }
        case kFail:
            if (exception) {
                *exception = {};
                exception->scode = E_ACCESSDENIED;
                // The caller owns this string and frees it with SysFreeString.
                exception->bstrDescription = SysAllocString(u"refused");
            }
            return DISP_E_EXCEPTION;
        case kLookup: {
            ComPtr<IMoniker> moniker;
            ComPtr<IRunningObjectTable> table;
            ComPtr<IUnknown> running;
            ComPtr<IDispatch> dispatch;
            // Each step runs only if the one before succeeded, so the caller gets the first
            // failure, such as MK_E_UNAVAILABLE when nothing runs under the name.
            hr = CreateItemMoniker(u"!", argument(0).bstrVal, moniker.put());
            if (SUCCEEDED(hr))
                hr = GetRunningObjectTable(0, table.put());
            if (SUCCEEDED(hr))
                hr = table->GetObject(moniker.get(), running.put());
            if (SUCCEEDED(hr))
                hr = running.as(dispatch);
            if (SUCCEEDED(hr))
                hr = invokeDispatch(dispatch.get(), argument(1).lVal, DISPATCH_METHOD, {}, &answer);
            break;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        // The plain copy moves ownership of any string or object to the caller, so the local must
        // not be cleared as well. Without a result to fill, clearing it releases what it holds.
        if (result)
            *result = answer;
        else
            VariantClear(&answer);
        return hr;
    }

protected:
    HRESULT queryOther(REFIID riid, void** object) override {
        // The peer's own identifier is answered with the IDispatch pointer, and the reference
        // added here belongs to the caller. Other identifiers are left to the base class.
        if (riid != IID_ITestPeer)
            return ComObject::queryOther(riid, object);
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
};

} // namespace

IDispatch* makePeerObject() {
    IDispatch* object = nullptr;
    createObject<PeerObject>(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
    return object;
}

LONG livePeerObjects() {
    return live;
}

void onLastPeerObject(void (*callback)()) {
    // There is one slot, so a new callback replaces the earlier one and null turns it off. Setting
    // it runs nothing, even if no object is alive.
    lastGone = callback;
}

} // namespace corvane::testing
