// Opening and creating compound files and storages on byte arrays.
#include "compound_file.h"
#include "corvane/base/files.h"
#include "file_image.h"
#include "storage_objects.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane::storage;

namespace {

// Checks the mode of a root storage; creating needs write access.
HRESULT checkRootMode(DWORD mode, bool creating) {
    // The mode is judged as a whole first, so an impossible access or sharing value fails even
    // when writes() would accept its access bits.
    if (!validMode(mode))
        return STG_E_INVALIDFLAG;
    if (creating && !writes(mode))
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// A new document is written at once, so a name that cannot be created fails here. One that replaces an
// existing file is written only at its first commit (or release in direct mode): until then the old file is
// still there, so a save that fails half-way loses nothing.
HRESULT create(std::shared_ptr<Document> document, DWORD mode, IStorage** storage,
               bool replacesFile = false) {
    // Nothing is written here for a replaced file, so write access is tested up front. Otherwise a
    // read-only file would be noticed only at the first commit, after the caller had done its
    // work.
    if (replacesFile) {
        if (::access(document->path.c_str(), W_OK) != 0)
            return STG_E_ACCESSDENIED;
        // Commit and the root's destructor save only a dirty document. Without this flag a new
        // document that was never changed would leave the old file's contents in place.
        document->dirty = true;
    } else if (HRESULT hr = document->save(); FAILED(hr)) {
        return hr;
    }
    return openRootStorage(std::move(document), mode, storage);
}

HRESULT open(std::shared_ptr<Document> document, DWORD mode, IStorage** storage) {
    // The tree has to be loaded first, because openRootStorage takes document->root as it finds
    // it.
    if (HRESULT hr = document->load(writes(mode)); FAILED(hr))
        return hr;
    return openRootStorage(std::move(document), mode, storage);
}

} // namespace

HRESULT StgCreateDocfile(LPCOLESTR name, DWORD mode, DWORD reserved, IStorage** storage) {
    if (!storage)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (reserved)
        return STG_E_INVALIDPARAMETER;
    // The mode is checked before anything touches the disk, so a refused call leaves no temporary
    // file behind.
    if (HRESULT hr = checkRootMode(mode, true); FAILED(hr))
        return hr;
    std::string path;
    bool deleteOnRelease = mode & STGM_DELETEONRELEASE;
    bool replacesFile = false;
    if (!name) {
        if (HRESULT hr = createTemporaryFile(path); FAILED(hr))
            return hr;
        // The caller never chose this path, so the file is marked for deletion on release whatever
        // the mode says.
        deleteOnRelease = true;
    } else {
        path = corvane::fileSystemPath(name);
        struct stat existing;
        if (path.empty())
            return STG_E_INVALIDNAME;
        // An existing path is refused without STGM_CREATE. With it, this flag sends create() down
        // its delayed path; a free path is saved at once instead.
        replacesFile = ::stat(path.c_str(), &existing) == 0;
        if (replacesFile && !(mode & STGM_CREATE))
            return STG_E_FILEALREADYEXISTS;
    }
    return create(std::make_shared<Document>(path, deleteOnRelease, mode & STGM_TRANSACTED), mode, storage,
                  replacesFile);
}

HRESULT StgOpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB, DWORD reserved,
                       IStorage** storage) {
    if (!storage)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!name || !*name)
        return STG_E_INVALIDNAME;
    if (priority || reserved)
        return STG_E_INVALIDPARAMETER;
    // Passing false lets a read-only mode through; writes(mode) later tells load() which access
    // was asked for.
    if (HRESULT hr = checkRootMode(mode, false); FAILED(hr))
        return hr;
    auto document = std::make_shared<Document>(corvane::fileSystemPath(name), mode & STGM_DELETEONRELEASE,
                                               mode & STGM_TRANSACTED);
    return open(std::move(document), mode, storage);
}

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD reserved, IStorage** storage) {
    if (!storage || !bytes)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (reserved)
        return STG_E_INVALIDPARAMETER;
    if (HRESULT hr = checkRootMode(mode, true); FAILED(hr))
        return hr;
    // replacesFile keeps its default of false, so the new document is saved to the byte array at
    // once and a failed save is returned from here.
    return create(std::make_shared<Document>(bytes, mode & STGM_TRANSACTED), mode, storage);
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, DWORD mode, SNB, DWORD reserved,
                                   IStorage** storage) {
    if (!storage || !bytes)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (priority || reserved)
        return STG_E_INVALIDPARAMETER;
    if (HRESULT hr = checkRootMode(mode, false); FAILED(hr))
        return hr;
    return open(std::make_shared<Document>(bytes, mode & STGM_TRANSACTED), mode, storage);
}

HRESULT ReadClassStg(IStorage* storage, CLSID* clsid) {
    if (!storage || !clsid)
        return E_INVALIDARG;
    STATSTG stat{};
    // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
    HRESULT hr = storage->Stat(&stat, STATFLAG_NONAME);
    *clsid = SUCCEEDED(hr) ? stat.clsid : GUID_NULL;
    return hr;
}

HRESULT GetClassFile(LPCOLESTR name, CLSID* clsid) {
    if (!name || !clsid)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    // Releases the root on each return below, which also closes the document.
    corvane::ComPtr<IStorage> storage;
    HRESULT hr = StgOpenStorage(name, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, storage.put());
    // This one open error is translated for callers that look up a class; other failures pass
    // through unchanged.
    if (hr == STG_E_FILEALREADYEXISTS)
        return MK_E_INVALIDEXTENSION;
    if (FAILED(hr))
        return hr;
    return ReadClassStg(storage.get(), clsid);
}
