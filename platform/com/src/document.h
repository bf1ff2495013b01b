// One open compound file (or byte array): its tree, where it is kept, and its saving. Every storage and
// stream object opened in it shares it and takes its lock.
#pragma once

#include "corvane/com/storage.h"
#include "corvane/com/unknown.h"
#include "storage_tree.h"

#include <mutex>
#include <string>

namespace corvane::storage {

class Document {
public:
    Document(std::string path, bool deleteOnRelease, bool transacted);
    Document(ILockBytes* bytes, bool transacted);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Replaces the tree by the one stored (the elements open until now answer STG_E_REVERTED).
    HRESULT load(bool forWriting);
    // Writes the whole tree, replacing what was stored only once the new image is complete.
    HRESULT save();

    std::recursive_mutex mutex;
    std::shared_ptr<Element> root;
    bool transacted;
    bool dirty = false;
    bool closed = false; // the root storage is gone; elements still open answer STG_E_REVERTED
    const std::string path;

private:
    ComPtr<ILockBytes> bytes_;
    bool deleteOnRelease_;
};

// The root storage object of a document, open with `mode`.
HRESULT openRootStorage(std::shared_ptr<Document> document, DWORD mode, IStorage** storage);

} // namespace corvane::storage
