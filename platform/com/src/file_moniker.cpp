// File monikers: a path; bound to an object they find it running or load it through its class's
// IPersistFile, bound to storage they give the file's bytes or its compound-file storage.
#include "corvane/base/files.h"
#include "corvane/com/runtime.h"
#include "file_image.h"
#include "moniker_base.h"

#include <cstring>

namespace corvane {
namespace {

// Without a context the mode stays STGM_READWRITE. The call's result is not checked, so the same
// default also stands when the context leaves the options as they are.
DWORD bindMode(IBindCtx* context) {
    BIND_OPTS options{sizeof(BIND_OPTS), 0, STGM_READWRITE, 0};
    if (context)
        context->GetBindOptions(&options);
    return options.grfMode;
}

class FileMoniker : public MonikerBase {
public:
    explicit FileMoniker(std::u16string path)
        : MonikerBase(MKSYS_FILEMONIKER, CLSID_FileMoniker, std::move(path)) {}

    HRESULT BindToObject(IBindCtx* context, IMoniker*, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Only MK_E_UNAVAILABLE leads on to the file. If a running object lacks `riid`, its
        // QueryInterface error is returned and no second instance is loaded.
        if (HRESULT hr = runningObject(riid, object); hr != MK_E_UNAVAILABLE)
            return hr;
        CLSID clsid{};
        if (HRESULT hr = GetClassFile(displayName().c_str(), &clsid); FAILED(hr))
            return hr;
        ComPtr<IPersistFile> file;
        // The new object is asked for IPersistFile first because it must load the file before the
        // caller gets `riid` from it. When a later step fails, the ComPtr releases it.
        HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile, file.putVoid());
        if (SUCCEEDED(hr))
            hr = file->Load(displayName().c_str(), bindMode(context));
        if (SUCCEEDED(hr))
            hr = file->QueryInterface(riid, object);
        if (SUCCEEDED(hr) && context)
            context->RegisterObjectBound(static_cast<IUnknown*>(*object));
        return hr;
    }

    HRESULT BindToStorage(IBindCtx* context, IMoniker*, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // A storage is opened on the file itself with the context's mode. A stream, further down,
        // works on a copy in memory, so writes to it don't reach the file.
        if (riid == IID_IStorage)
            return StgOpenStorage(displayName().c_str(), nullptr, bindMode(context), nullptr, 0,
                                  reinterpret_cast<IStorage**>(object));
        if (riid != IID_IStream && riid != IID_ISequentialStream)
            return MK_E_NOSTORAGE;
        std::vector<BYTE> bytes;
        if (HRESULT hr = storage::readFileImage(fileSystemPath(displayName()), false, bytes); FAILED(hr))
            return hr;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (!block)
            return E_OUTOFMEMORY;
        if (!bytes.empty())
            std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        // For an empty file nothing was locked, and this call then just returns FALSE.
        GlobalUnlock(block);
        // TRUE hands the block to the stream, which frees it when the last clone sharing it goes.
        const HRESULT hr = CreateStreamOnHGlobal(block, TRUE, reinterpret_cast<IStream**>(object));
        if (FAILED(hr))
            GlobalFree(block);
        return hr;
    }
};

} // namespace
} // namespace corvane

HRESULT CreateFileMoniker(LPCOLESTR path, IMoniker** moniker) {
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    // Just the syntax is checked here. Whether the file exists shows when the moniker is bound.
    if (!path || !*path)
        return MK_E_SYNTAX;
    return corvane::createObject<corvane::FileMoniker>(
        nullptr, IID_IMoniker, reinterpret_cast<void**>(moniker), std::u16string(path));
}
