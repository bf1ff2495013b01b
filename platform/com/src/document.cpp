/*
 * Moves a document's whole tree between memory and its store, which is a byte array if one was
 * given and otherwise the file at path. Loading parses the full image into a fresh tree and swaps
 * that in only on success; saving builds the full image before it touches the store. Nothing here
 * takes the document's mutex, so that is left to the callers.
 */
#include "document.h"

#include "compound_file.h"
#include "file_image.h"

#include <unistd.h>

namespace corvane::storage {

namespace {

std::shared_ptr<Element> emptyRoot() {
    auto root = std::make_shared<Element>();
    root->name = u"Root Entry";
    root->type = STGTY_STORAGE;
    return root;
}

HRESULT readLockBytes(ILockBytes* bytes, std::vector<BYTE>& image) {
    STATSTG stat{};
    if (HRESULT hr = bytes->Stat(&stat, STATFLAG_NONAME); FAILED(hr))
        return hr;
    // Keeps the size within what the ULONG count of ReadAt can carry.
    if (stat.cbSize.QuadPart > 0x7FFFFFFF)
        return STG_E_DOCFILETOOLARGE;
    image.resize(size_t(stat.cbSize.QuadPart));
    ULONG read = 0;
    ULARGE_INTEGER start{};
    if (HRESULT hr = bytes->ReadAt(start, image.data(), ULONG(image.size()), &read); FAILED(hr))
        return hr;
    // A short read is not an error here; the parser gets just the bytes that arrived.
    image.resize(read);
    return S_OK;
}

HRESULT writeLockBytes(ILockBytes* bytes, const std::vector<BYTE>& image) {
    if (image.size() > 0xFFFFFFFF)
        return STG_E_DOCFILETOOLARGE;
    ULARGE_INTEGER size{};
    size.QuadPart = image.size();
    ULARGE_INTEGER start{};
    ULONG written = 0;
    HRESULT hr = bytes->WriteAt(start, image.data(), ULONG(image.size()), &written);
    if (SUCCEEDED(hr) && written != image.size())
        hr = STG_E_WRITEFAULT;
    // Cuts off the rest of a longer earlier image: after 4096 bytes are written over 6144, the
    // last 2048 go.
    if (SUCCEEDED(hr))
        hr = bytes->SetSize(size);
    if (SUCCEEDED(hr))
        hr = bytes->Flush();
    return hr;
}

} // namespace

Document::Document(std::string filePath, bool deleteOnRelease, bool isTransacted)
    : root(emptyRoot()), transacted(isTransacted), path(std::move(filePath)),
      deleteOnRelease_(deleteOnRelease) {}

Document::Document(ILockBytes* bytes, bool isTransacted)
    : root(emptyRoot()), transacted(isTransacted), bytes_(bytes), deleteOnRelease_(false) {}

Document::~Document() {
    if (deleteOnRelease_ && !path.empty())
        ::unlink(path.c_str());
}

HRESULT Document::load(bool forWriting) {
    std::vector<BYTE> image;
    HRESULT hr = bytes_ ? readLockBytes(bytes_.get(), image) : readFileImage(path, forWriting, image);
    if (FAILED(hr))
        return hr;
    auto loaded = emptyRoot();
    try {
        hr = readCompoundFile(image, *loaded);
    } catch (const std::bad_alloc&) {
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    if (FAILED(hr))
        return hr;
    // The old tree is detached only now, so after a failed load the open elements still work.
    root->detach();
    root = std::move(loaded);
    dirty = false;
    return S_OK;
}

HRESULT Document::save() {
    std::vector<BYTE> image;
    HRESULT hr;
    try {
        hr = writeCompoundFile(*root, image);
    } catch (const std::bad_alloc&) {
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    if (FAILED(hr))
        return hr;
    hr = bytes_ ? writeLockBytes(bytes_.get(), image) : replaceFileImage(path, image);
    // After a failed save dirty keeps its value, so the changes still count as unsaved.
    if (SUCCEEDED(hr))
        dirty = false;
    return hr;
}

} // namespace corvane::storage
