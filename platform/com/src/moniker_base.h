// What item and file monikers share: identity by kind and display name, and the running object table
// lookups that both bind through.
#pragma once

#include "corvane/com/moniker.h"
#include "corvane/com/object.h"

#include <string>

namespace corvane {

class MonikerBase : public ComObject<IMoniker> {
public:
    MonikerBase(DWORD kind, CLSID clsid, std::u16string displayName)
        : kind_(kind), clsid_(clsid), displayName_(std::move(displayName)) {}

    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override { return S_FALSE; }
    // Monikers are not saved into streams here.
    HRESULT Load(IStream*) override { return E_NOTIMPL; }
    HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    HRESULT Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override;
    HRESULT ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
    HRESULT Enum(BOOL, IEnumMoniker** monikers) override;
    HRESULT IsEqual(IMoniker* other) override;
    HRESULT Hash(DWORD* hash) override;
    HRESULT IsRunning(IBindCtx* context, IMoniker* left, IMoniker* newlyRunning) override;
    HRESULT GetTimeOfLastChange(IBindCtx* context, IMoniker* left, FILETIME* time) override;
    HRESULT Inverse(IMoniker**) override { return MK_E_NOINVERSE; }
    HRESULT CommonPrefixWith(IMoniker*, IMoniker**) override { return MK_E_NOPREFIX; }
    HRESULT RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override;
    HRESULT ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override {
        return MK_E_SYNTAX;
    }
    HRESULT IsSystemMoniker(DWORD* kind) override;

protected:
    const std::u16string& displayName() const { return displayName_; }
    // The running object registered under this moniker, asked for `riid`; MK_E_UNAVAILABLE when none.
    HRESULT runningObject(REFIID riid, void** object);

private:
    DWORD kind_;
    CLSID clsid_;
    std::u16string displayName_;
};

// How the running object table tells monikers apart: kind and display name, ignoring case.
HRESULT monikerKey(IMoniker* moniker, std::u16string& key);

} // namespace corvane
