// Making an embedded object from a file through the class registered for its extension.
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/com/persist.h"
#include "corvane/com/runtime.h"
#include "corvane/ole/ole_create.h"

#include <string>

namespace {

// The class that HKEY_CLASSES_ROOT associates with the extension of `fileName`.
HRESULT classOfFile(LPCOLESTR fileName, CLSID* clsid) {
    const std::u16string name(fileName);
    const size_t dot = name.find_last_of(u'.');
    const size_t slash = name.find_last_of(u'/');
    // Only a dot behind the last slash starts an extension. In "dir.v2/readme" the dot is at 3 and
    // the slash at 6, so the name is refused; "dir/a.txt" goes on with ".txt".
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return MK_E_CANTOPENFILE;
    const std::string extension = corvane::wideToAnsi(name.substr(dot));
    char progId[256] = "";
    // Goes in as the size of the buffer in bytes. A ProgID that does not fit makes the query fail
    // and counts as no registered class.
    LONG size = sizeof progId;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, extension.c_str(), progId, &size) != ERROR_SUCCESS || !progId[0])
        return REGDB_E_CLASSNOTREG;
    const std::u16string wide = corvane::ansiToWide(progId);
    return SUCCEEDED(CLSIDFromProgID(wide.c_str(), clsid)) ? S_OK : REGDB_E_CLASSNOTREG;
}

} // namespace

HRESULT OleCreateFromFile(REFCLSID clsid, LPCOLESTR fileName, REFIID riid, DWORD renderOption, FORMATETC*,
                          IOleClientSite* site, IStorage* storage, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!fileName || !storage)
        return E_INVALIDARG;
    // No presentation is cached for the new object, so a request to render one is refused before
    // anything is created.
    if (renderOption != OLERENDER_NONE)
        return OLE_E_STATIC;
    CLSID created = clsid;
    // A null class asks for the lookup by extension; any other is used as given, whatever the file
    // is called.
    if (created == CLSID_NULL)
        if (const HRESULT found = classOfFile(fileName, &created); FAILED(found))
            return found;
    corvane::ComPtr<IOleObject> made;
    if (const HRESULT hr =
            CoCreateInstance(created, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, made.putVoid());
        FAILED(hr))
        return hr;
    // The site is set before InitNew and Load, so the object can already reach its container while
    // it fills itself.
    if (site)
        if (const HRESULT hr = made->SetClientSite(site); FAILED(hr))
            return hr;
    corvane::ComPtr<IPersistStorage> storageSide;
    corvane::ComPtr<IPersistFile> fileSide;
    if (FAILED(made.as(storageSide)) || FAILED(made.as(fileSide)))
        return E_NOINTERFACE;
    // The object first gets its storage and only then reads the file, whose content becomes that
    // of the embedded object. Mode 0 is STGM_READ.
    if (const HRESULT hr = storageSide->InitNew(storage); FAILED(hr))
        return hr;
    if (const HRESULT hr = fileSide->Load(fileName, 0); FAILED(hr))
        return hr;
    // The caller's reference comes from this query. If riid is not supported, the object goes when
    // `made` lets go of it.
    return made->QueryInterface(riid, object);
}
