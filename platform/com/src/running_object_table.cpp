// The running object table of this process, joined with those of the user's other processes, and running
// objects by class on top of it.
#include "corvane/com/enumerator.h"
#include "corvane/com/memory.h"
#include "moniker_base.h"
#include "remote_hub.h"
#include "storage_tree.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace corvane {
namespace {

// Holds the objects this process has announced as running, each under a key made from its moniker,
// and answers lookups from that list before asking other processes. Register adds an entry with a
// reference on both object and moniker, and Revoke takes the cookie it gave out and drops both.
// One mutex guards the entries and the cookie counter, and is not held while other processes are
// asked. The functions after the class file objects by class in the same table, under an item
// moniker built from the CLSID, and expose this process's own entries alone.
struct Registration {
    DWORD cookie;
    std::u16string key;
    IMoniker* moniker;
    IUnknown* object;
    FILETIME changed;
};

// One table for the whole process; it lives as long as the process, so its count does not matter.
class RunningObjectTable final : public IRunningObjectTable {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_IRunningObjectTable) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IRunningObjectTable*>(this);
        return S_OK;
    }
    // Fixed counts: no Release by a caller can destroy the table, and nothing may be concluded
    // from the number returned.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT Register(DWORD, IUnknown* object, IMoniker* name, DWORD* cookie) override {
        if (!object || !name || !cookie)
            return E_INVALIDARG;
        *cookie = 0;
        std::u16string key;
        if (HRESULT hr = monikerKey(name, key); FAILED(hr))
            return hr;
        // Other processes find the object only while this one listens; without that it still runs here.
        remote::listen();
        std::lock_guard lock(mutex_);
        // A second registration of a key is still added. It gets its own cookie and a success code
        // that is not S_OK, so it needs its own Revoke. Lookups keep returning the older entry
        // until that one is revoked.
        const bool already = std::any_of(entries_.begin(), entries_.end(),
                                         [&](const Registration& entry) { return entry.key == key; });
        // An entry holds raw pointers, so copying or moving it leaves the counts alone. These two
        // references are the table's own and last until Revoke.
        object->AddRef();
        name->AddRef();
        *cookie = nextCookie_++;
        entries_.push_back({*cookie, std::move(key), name, object, storage::now()});
        return already ? MK_S_MONIKERALREADYREGISTERED : S_OK;
    }

    HRESULT Revoke(DWORD cookie) override {
        Registration gone{};
        {
            std::lock_guard lock(mutex_);
            auto found = std::find_if(entries_.begin(), entries_.end(),
                                      [&](const Registration& entry) { return entry.cookie == cookie; });
            if (found == entries_.end())
                return E_INVALIDARG;
            // The copy takes over the table's two references, since erasing an entry releases
            // nothing by itself.
            gone = *found;
            entries_.erase(found);
        }
        // Released outside the lock: the object's destructor may use the table.
        gone.object->Release();
        gone.moniker->Release();
        return S_OK;
    }

    HRESULT IsRunning(IMoniker* name) override {
        std::u16string key;
        if (HRESULT hr = monikerKey(name, key); FAILED(hr))
            return hr;
        {
            std::lock_guard lock(mutex_);
            if (find(key))
                return S_OK;
        }
        return remote::isRunningElsewhere(key);
    }

    HRESULT GetObject(IMoniker* name, IUnknown** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        std::u16string key;
        if (HRESULT hr = monikerKey(name, key); FAILED(hr))
            return hr;
        // A key not registered here gives MK_E_UNAVAILABLE, and only then are other processes
        // asked.
        if (localObject(key, object) == S_OK)
            return S_OK;
        return remote::objectElsewhere(key, object);
    }

    // The reference is added under the lock. Otherwise a Revoke on another thread could release
    // the object between finding it and AddRef.
    HRESULT localObject(const std::u16string& key, IUnknown** object) {
        *object = nullptr;
        std::lock_guard lock(mutex_);
        const Registration* entry = find(key);
        if (!entry)
            return MK_E_UNAVAILABLE;
        *object = entry->object;
        (*object)->AddRef();
        return S_OK;
    }

    // Copies the list so that callers can use the monikers, whose methods may run foreign code,
    // without holding the lock.
    std::vector<ComPtr<IMoniker>> registeredMonikers() {
        std::vector<ComPtr<IMoniker>> snapshot;
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_)
            snapshot.emplace_back(entry.moniker);
        return snapshot;
    }

    HRESULT NoteChangeTime(DWORD cookie, FILETIME* time) override {
        if (!time)
            return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        for (auto& entry : entries_)
            if (entry.cookie == cookie) {
                // Replaces the time set at registration. Only the entry with this cookie changes,
                // even if others share its key.
                entry.changed = *time;
                return S_OK;
            }
        return E_INVALIDARG;
    }

    HRESULT GetTimeOfLastChange(IMoniker* name, FILETIME* time) override {
        if (!time)
            return E_INVALIDARG;
        std::u16string key;
        if (HRESULT hr = monikerKey(name, key); FAILED(hr))
            return hr;
        // Only this process's entries are searched, so an object running elsewhere gives
        // MK_E_UNAVAILABLE here.
        std::lock_guard lock(mutex_);
        const Registration* entry = find(key);
        if (!entry)
            return MK_E_UNAVAILABLE;
        *time = entry->changed;
        return S_OK;
    }

    HRESULT EnumRunning(IEnumMoniker** monikers) override {
        if (!monikers)
            return E_INVALIDARG;
        std::vector<ComPtr<IMoniker>> snapshot = registeredMonikers();
        bool complete = true;
        // A name that cannot be turned back into a moniker is left out, and this does not clear
        // `complete`.
        for (const auto& name : remote::runningElsewhere(complete))
            if (ComPtr<IMoniker> moniker; SUCCEEDED(monikerOf(name, moniker)))
                snapshot.push_back(std::move(moniker));
        // Hands out the monikers that were registered when it was made.
        const HRESULT hr = createListEnumerator(
            std::move(snapshot),
            +[](const ComPtr<IMoniker>& moniker) {
                IMoniker* out = nullptr;
                moniker.copyTo(&out);
                return out;
            },
            monikers);
        // S_FALSE still comes with a usable enumerator: it says that the list may lack names from
        // other processes. A failure code is passed on unchanged.
        return SUCCEEDED(hr) && !complete ? S_FALSE : hr;
    }

private:
    // A moniker equal to one another process registered.
    static HRESULT monikerOf(const remote::RunningName& name, ComPtr<IMoniker>& moniker) {
        // Only item and file monikers can be rebuilt from a display name. Any other kind fails,
        // and EnumRunning skips it.
        if (name.kind == MKSYS_ITEMMONIKER)
            return CreateItemMoniker(u"", name.displayName.c_str(), moniker.put());
        if (name.kind == MKSYS_FILEMONIKER)
            return CreateFileMoniker(name.displayName.c_str(), moniker.put());
        return E_INVALIDARG;
    }

    // The caller must hold the mutex and finish with the result before letting go, because the
    // pointer leads into the vector and an added or erased entry can invalidate it. Entries stay
    // in order of registration, so the oldest match wins.
    const Registration* find(const std::u16string& key) const {
        for (const auto& entry : entries_)
            if (entry.key == key)
                return &entry;
        return nullptr;
    }

    std::mutex mutex_;
    std::vector<Registration> entries_;
    // Starts at 1, so the 0 that Register stores before its work can fail is not the first cookie.
    DWORD nextCookie_ = 1;
};

RunningObjectTable& table() {
    // Allocated once and never deleted, so code that runs during process exit can still revoke its
    // objects.
    static RunningObjectTable* instance = new RunningObjectTable;
    return *instance;
}

// Registration and lookup by class must both build the moniker here, or their keys would differ.
// The GUID text is ASCII, so widening it character by character is enough.
HRESULT classMoniker(REFCLSID clsid, ComPtr<IMoniker>& moniker) {
    const std::string text = guidToString(clsid);
    return CreateItemMoniker(u"!", std::u16string(text.begin(), text.end()).c_str(), moniker.put());
}

} // namespace

std::vector<remote::RunningName> localRunningNames() {
    std::vector<remote::RunningName> names;
    for (const auto& moniker : table().registeredMonikers()) {
        // Stays MKSYS_NONE if the moniker does not set a kind, and monikerOf has no case for that.
        DWORD kind = MKSYS_NONE;
        moniker->IsSystemMoniker(&kind);
        LPOLESTR name = nullptr;
        // One moniker without a display name does not keep the others from being listed.
        if (FAILED(moniker->GetDisplayName(nullptr, nullptr, &name)))
            continue;
        names.push_back({kind, name ? std::u16string(name) : std::u16string()});
        // The display name was allocated for the caller with the task allocator. The list has its
        // own copy by now.
        CoTaskMemFree(name);
    }
    return names;
}

// Stops at this process's entries, where GetObject would go on to ask the others.
HRESULT localRunningObject(const std::u16string& key, IUnknown** object) {
    return table().localObject(key, object);
}

} // namespace corvane

HRESULT GetRunningObjectTable(DWORD, IRunningObjectTable** table) {
    if (!table)
        return E_INVALIDARG;
    *table = &corvane::table();
    return S_OK;
}

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* cookie) {
    if (!object || !cookie)
        return E_INVALIDARG;
    corvane::ComPtr<IMoniker> moniker;
    if (HRESULT hr = corvane::classMoniker(clsid, moniker); FAILED(hr))
        return hr;
    // If the class is registered already, this passes on MK_S_MONIKERALREADYREGISTERED together
    // with a valid cookie, so callers should test with FAILED rather than compare with S_OK.
    return corvane::table().Register(flags == ACTIVEOBJECT_WEAK ? 0 : ROTFLAGS_REGISTRATIONKEEPSALIVE, object,
                                     moniker.get(), cookie);
}

HRESULT RevokeActiveObject(DWORD cookie, void*) {
    return corvane::table().Revoke(cookie);
}

HRESULT GetActiveObject(REFCLSID clsid, void*, IUnknown** object) {
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    corvane::ComPtr<IMoniker> moniker;
    if (HRESULT hr = corvane::classMoniker(clsid, moniker); FAILED(hr))
        return hr;
    // An object of the class in this process is preferred to one running elsewhere.
    return corvane::table().GetObject(moniker.get(), object);
}
