/*
 * Gives monikers their identity and their way to the running object table. monikerKey folds kind
 * and display name into one string; IsEqual compares two of these and Hash digests one, so
 * monikers that compare equal also hash alike. The running object lookups fetch the table anew on
 * each call and pass it this moniker, so no result is kept between calls. Derived classes start
 * their binding with runningObject and act on the error it returns.
 */
#include "moniker_base.h"

#include "corvane/com/memory.h"

namespace corvane {

HRESULT monikerKey(IMoniker* moniker, std::u16string& key) {
    if (!moniker)
        return E_INVALIDARG;
    // Stays in place when the moniker reports no kind of its own.
    DWORD kind = MKSYS_NONE;
    moniker->IsSystemMoniker(&kind);
    LPOLESTR name = nullptr;
    const HRESULT hr = moniker->GetDisplayName(nullptr, nullptr, &name);
    if (FAILED(hr))
        return hr;
    // The kind leads the key so that a file and an item moniker of the same name differ: a file
    // moniker for "c:\a", kind 2, gives "2C:\A".
    key.assign(1, char16_t(u'0' + kind));
    // Only a to z are folded; other letters must match exactly.
    for (LPOLESTR c = name; c && *c; ++c)
        key += *c >= u'a' && *c <= u'z' ? char16_t(*c - 0x20) : *c;
    // GetDisplayName allocates the name for its caller, who has to free it.
    CoTaskMemFree(name);
    return S_OK;
}

HRESULT MonikerBase::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = clsid_;
    return S_OK;
}

HRESULT MonikerBase::Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) {
    if (!reduced)
        return E_POINTER;
    *reduced = this;
    // The pointer handed out counts as a reference of its own, which the caller releases.
    AddRef();
    return MK_S_REDUCED_TO_SELF;
}

HRESULT MonikerBase::Enum(BOOL, IEnumMoniker** monikers) {
    if (!monikers)
        return E_POINTER;
    *monikers = nullptr; // a simple moniker has no parts
    return S_OK;
}

HRESULT MonikerBase::IsEqual(IMoniker* other) {
    std::u16string mine, theirs;
    if (!other)
        return E_INVALIDARG;
    // A moniker that can't give its name counts as different, not as an error.
    if (FAILED(monikerKey(this, mine)) || FAILED(monikerKey(other, theirs)))
        return S_FALSE;
    return mine == theirs ? S_OK : S_FALSE;
}

HRESULT MonikerBase::Hash(DWORD* hash) {
    if (!hash)
        return E_POINTER;
    std::u16string key;
    monikerKey(this, key);
    DWORD value = 2166136261u;
    // Each character is mixed in by xor and then a multiplication, so the order of characters
    // matters. The unsigned product wraps at 32 bits.
    for (char16_t c : key)
        value = (value ^ c) * 16777619u;
    *hash = value;
    return S_OK;
}

HRESULT MonikerBase::IsRunning(IBindCtx*, IMoniker*, IMoniker* newlyRunning) {
    // A moniker just reported as running answers the question without a look at the table.
    if (newlyRunning && IsEqual(newlyRunning) == S_OK)
        return S_OK;
    ComPtr<IRunningObjectTable> table;
    if (HRESULT hr = GetRunningObjectTable(0, table.put()); FAILED(hr))
        return hr;
    return table->IsRunning(this);
}

HRESULT MonikerBase::GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME* time) {
    ComPtr<IRunningObjectTable> table;
    if (HRESULT hr = GetRunningObjectTable(0, table.put()); FAILED(hr))
        return hr;
    return table->GetTimeOfLastChange(this, time);
}

HRESULT MonikerBase::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) {
    if (!name)
        return E_POINTER;
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc((displayName_.size() + 1) * sizeof(WCHAR)));
    if (!*name)
        return E_OUTOFMEMORY;
    std::copy(displayName_.begin(), displayName_.end(), *name);
    (*name)[displayName_.size()] = 0;
    return S_OK;
}

HRESULT MonikerBase::IsSystemMoniker(DWORD* kind) {
    if (!kind)
        return E_POINTER;
    *kind = kind_;
    return S_OK;
}

// Errors from the table pass through as they are. FileMoniker relies on MK_E_UNAVAILABLE to go on
// to the file, and ItemMoniker turns it into MK_E_NOOBJECT.
HRESULT MonikerBase::runningObject(REFIID riid, void** object) {
    ComPtr<IRunningObjectTable> table;
    if (HRESULT hr = GetRunningObjectTable(0, table.put()); FAILED(hr))
        return hr;
    ComPtr<IUnknown> running;
    if (HRESULT hr = table->GetObject(this, running.put()); FAILED(hr))
        return hr;
    return running->QueryInterface(riid, object);
}

} // namespace corvane
