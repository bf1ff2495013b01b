// A storage element of a document, seen through IStorage; its element enumerator.
#include "corvane/base/text.h"
#include "corvane/com/object.h"
#include "storage_objects.h"

#include <algorithm>

namespace corvane::storage {

// Access 3 has no meaning and is refused. Sharing values lie in bits 4 to 6, and a zero there
// means that none was given. For example, 0x12 passes (read-write, exclusive), while 0x52 fails
// because its sharing part 0x50 lies above STGM_SHARE_DENY_NONE, 0x40.
bool validMode(DWORD mode) {
    const DWORD access = mode & 0x3;
    const DWORD share = mode & 0x70;
    return access != 0x3 && (share == 0 || (share >= STGM_SHARE_EXCLUSIVE && share <= STGM_SHARE_DENY_NONE));
}

bool writes(DWORD mode) {
    return (mode & 0x3) != STGM_READ;
}
bool reads(DWORD mode) {
    return (mode & 0x3) != STGM_WRITE;
}

namespace {

// Makes a null-terminated copy with CoTaskMemAlloc, since COM callers free returned names with
// CoTaskMemFree. Returns null when memory runs out, which the callers here turn into
// STG_E_INSUFFICIENTMEMORY.
LPOLESTR taskString(std::u16string_view text) {
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (copy) {
        std::copy(text.begin(), text.end(), copy);
        copy[text.size()] = 0;
    }
    return copy;
}

// What an enumerator hands out: the elements as they were when it was made.
struct ElementInfo {
    std::u16string name;
    STATSTG stat;
};

// Leaves pwcsName null on purpose: the caller allocates the name when it is wanted, so a stored
// STATSTG owns no memory.
STATSTG describe(const Element& element, DWORD mode) {
    STATSTG stat{};
    stat.type = element.type;
    stat.cbSize.QuadPart = element.type == STGTY_STREAM ? element.bytes.size() : 0;
    stat.mtime = element.modified;
    stat.ctime = element.created;
    stat.grfMode = mode;
    stat.clsid = element.clsid;
    stat.grfStateBits = element.stateBits;
    return stat;
}

// Walks a fixed list, so elements added or destroyed during an enumeration do not disturb it.
// Clones share the constant list and differ only in their position.
class ElementEnumerator : public ComObject<IEnumSTATSTG> {
public:
    ElementEnumerator(std::shared_ptr<const std::vector<ElementInfo>> elements, size_t next = 0)
        : elements_(std::move(elements)), next_(next) {}

    HRESULT Next(ULONG count, STATSTG* out, ULONG* fetched) override {
        // The caller may omit fetched only when asking for at most one element, where the return
        // code already tells whether it was given.
        if (!out || (count > 1 && !fetched))
            return STG_E_INVALIDPOINTER;
        ULONG given = 0;
        for (; given < count && next_ < elements_->size(); ++given, ++next_) {
            const ElementInfo& info = (*elements_)[next_];
            out[given] = info.stat;
            // Each call allocates a fresh name, because the caller owns and frees it while the
            // list stays in use by clones.
            out[given].pwcsName = taskString(info.name);
            if (!out[given].pwcsName) {
                // The caller gets no usable results on failure, so the names already handed out
                // are freed here. The failed entry itself is null and needs nothing.
                for (ULONG i = 0; i < given; ++i)
                    CoTaskMemFree(out[i].pwcsName);
                return STG_E_INSUFFICIENTMEMORY;
            }
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        // next_ stays at or below the list size, so this cannot wrap. With 5 elements and next_ at
        // 3, Skip(4) finds 2 left, moves to 5 and returns S_FALSE.
        const size_t left = elements_->size() - next_;
        next_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATSTG** clone) override {
        return createObject<ElementEnumerator>(nullptr, IID_IEnumSTATSTG, reinterpret_cast<void**>(clone),
                                               elements_, next_);
    }

private:
    std::shared_ptr<const std::vector<ElementInfo>> elements_;
    size_t next_;
};

// A deep copy of an element, made under the document's lock and written elsewhere without it.
std::shared_ptr<Element> snapshot(const Element& element) {
    // openCount and detached keep their defaults, since no object is open on the copy.
    auto copy = std::make_shared<Element>();
    copy->name = element.name;
    copy->type = element.type;
    copy->clsid = element.clsid;
    copy->stateBits = element.stateBits;
    copy->created = element.created;
    copy->modified = element.modified;
    copy->bytes = element.bytes;
    for (const auto& child : element.children)
        copy->children.push_back(snapshot(*child));
    return copy;
}

// Child elements accept only exclusive sharing, so the copying code has to ask for it explicitly.
constexpr DWORD childWriteMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Declared ahead because it and copyChildren call each other to walk down the tree.
HRESULT writeElement(const Element& element, IStorage* target, LPCOLESTR name);

// Copies the elements of `source` into `target`, merging into storages that exist there.
HRESULT copyChildren(const Element& source, IStorage* target, bool skipStorages, bool skipStreams,
                     SNB excluded) {
    for (const auto& child : source.children) {
        if ((child->type == STGTY_STORAGE && skipStorages) || (child->type == STGTY_STREAM && skipStreams))
            continue;
        bool skip = false;
        // The exclusion list is an array of names ended by a null pointer; a null list excludes
        // nothing. Names match without regard to case, as in find().
        for (SNB name = excluded; name && *name && !skip; ++name)
            skip = sameName(*name, child->name);
        if (skip)
            continue;
        if (HRESULT hr = writeElement(*child, target, child->name.c_str()); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Works only through the target's IStorage interface, so the target may be any implementation. A
// stream replaces what has its name; a storage is merged into an existing one, whose class and
// state bits are overwritten. A failure part way leaves what was already written.
HRESULT writeElement(const Element& element, IStorage* target, LPCOLESTR name) {
    if (element.type == STGTY_STREAM) {
        ComPtr<IStream> stream;
        HRESULT hr = target->CreateStream(name, childWriteMode | STGM_CREATE, 0, 0, stream.put());
        ULONG written = 0;
        // An empty stream is complete once created, so there is nothing to write.
        if (SUCCEEDED(hr) && !element.bytes.empty())
            hr = stream->Write(element.bytes.data(), ULONG(element.bytes.size()), &written);
        return hr;
    }
    ComPtr<IStorage> storage;
    // Opening comes first so that an existing storage keeps its other elements; creating with
    // STGM_CREATE straight away would replace it. When a stream has the name, StorageObject's
    // OpenStorage fails and the create below replaces that stream.
    HRESULT hr = target->OpenStorage(name, nullptr, childWriteMode, nullptr, 0, storage.put());
    if (FAILED(hr))
        hr = target->CreateStorage(name, childWriteMode | STGM_CREATE, 0, 0, storage.put());
    if (SUCCEEDED(hr))
        hr = storage->SetClass(element.clsid);
    // The full mask replaces all the bits instead of merging them with those already there.
    if (SUCCEEDED(hr))
        hr = storage->SetStateBits(element.stateBits, 0xFFFFFFFF);
    // Exclusions apply only to the top level of a copy, so nested storages are copied whole.
    if (SUCCEEDED(hr))
        hr = copyChildren(element, storage.get(), false, false, nullptr);
    return hr;
}

// One open handle on a storage element. Handles of a document share its tree and mutex, and each
// counts itself in the openCount of its element. The root handle also governs the document: it
// alone saves, reverts and closes it.
class StorageObject : public ComObject<IStorage> {
public:
    StorageObject(std::shared_ptr<Document> document, std::shared_ptr<Element> element, DWORD mode,
                  bool isRoot)
        : document_(std::move(document)), element_(std::move(element)), mode_(mode), isRoot_(isRoot) {
        std::lock_guard lock(document_->mutex);
        // The count lets createElement, openElement and RenameElement refuse an element that is in
        // use.
        ++element_->openCount;
    }
    // The guard is released at the end of the body, before the members go, so the mutex still
    // exists when it is unlocked even if this handle holds the last reference to the document.
    ~StorageObject() override {
        std::lock_guard lock(document_->mutex);
        --element_->openCount;
        if (!isRoot_)
            return;
        // Direct mode keeps what was written even without a commit; errors here have no one to go to.
        if (!document_->transacted && document_->dirty && !document_->closed)
            document_->save();
        // Child handles may outlive the root. From here on their usable() check fails with
        // STG_E_REVERTED, so they cannot change a tree that will no longer be saved. A transacted
        // document loses its uncommitted changes at this point.
        document_->closed = true;
    }

    HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                         IStream** stream) override {
        return createElement(name, mode, reserved1 | reserved2, STGTY_STREAM,
                             reinterpret_cast<void**>(stream));
    }

    HRESULT OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2,
                       IStream** stream) override {
        return openElement(name, mode, reserved1 || reserved2, STGTY_STREAM,
                           reinterpret_cast<void**>(stream));
    }

    HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                          IStorage** storage) override {
        return createElement(name, mode, reserved1 | reserved2, STGTY_STORAGE,
                             reinterpret_cast<void**>(storage));
    }

    HRESULT OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB, DWORD reserved,
                        IStorage** storage) override {
        return openElement(name, mode, priority || reserved, STGTY_STORAGE,
                           reinterpret_cast<void**>(storage));
    }

    HRESULT CopyTo(DWORD excludeCount, const IID* excludeIids, SNB excludeNames, IStorage* target) override {
        if (!target || (excludeCount && !excludeIids))
            return STG_E_INVALIDPOINTER;
        bool skipStorages = false;
        bool skipStreams = false;
        for (DWORD i = 0; i < excludeCount; ++i) {
            // Excluding an interface leaves out the elements of that kind: IID_IStorage drops the
            // sub-storages and IID_IStream the streams. Other identifiers have no effect.
            skipStorages |= excludeIids[i] == IID_IStorage;
            skipStreams |= excludeIids[i] == IID_IStream;
        }
        std::shared_ptr<Element> copy;
        {
            // The lock covers only the snapshot. The target is called without it, so two documents
            // copying into each other do not wait on one another's locks. Copying into a storage
            // below this one also ends, since the snapshot does not grow with what is added.
            std::lock_guard lock(document_->mutex);
            if (HRESULT hr = usable(); FAILED(hr))
                return hr;
            copy = snapshot(*element_);
        }
        HRESULT hr = target->SetClass(copy->clsid);
        if (SUCCEEDED(hr))
            hr = copyChildren(*copy, target, skipStorages, skipStreams, excludeNames);
        return hr;
    }

    HRESULT MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR newName, DWORD flags) override {
        if (!name || !target || !newName)
            return STG_E_INVALIDPOINTER;
        if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY)
            return STG_E_INVALIDFLAG;
        std::shared_ptr<Element> copy;
        {
            std::lock_guard lock(document_->mutex);
            if (HRESULT hr = usable(); FAILED(hr))
                return hr;
            auto element = element_->find(name);
            if (!element)
                return STG_E_FILENOTFOUND;
            copy = snapshot(*element);
        }
        // A move is a copy followed by DestroyElement, so the source element stays in place if the
        // copy fails. The lock is free in between, and DestroyElement takes it again and looks the
        // name up afresh.
        HRESULT hr = writeElement(*copy, target, newName);
        if (SUCCEEDED(hr) && flags == STGMOVE_MOVE)
            hr = DestroyElement(name);
        return hr;
    }

    HRESULT Commit(DWORD) override {
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        // Writes through child handles go straight into the shared tree, so a child's commit has
        // nothing of its own to pass up. Only the root's commit reaches the file or byte array.
        if (!isRoot_ || !document_->dirty)
            return S_OK;
        return document_->save();
    }

    HRESULT Revert() override {
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        // Only a transacted root can go back to the last saved state. A child, a direct-mode
        // document or one without changes reports success and keeps its tree.
        if (!isRoot_ || !document_->transacted || !document_->dirty)
            return S_OK;
        if (HRESULT hr = document_->load(writes(mode_)); FAILED(hr))
            return hr;
        // This handle moves over to the document's current root after the load. It counts itself
        // there because the destructor will take one off whichever element element_ then points
        // to.
        element_ = document_->root;
        ++element_->openCount;
        return S_OK;
    }

    HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                         IEnumSTATSTG** elements) override {
        if (!elements)
            return STG_E_INVALIDPOINTER;
        *elements = nullptr;
        if (reserved1 || reserved2 || reserved3)
            return STG_E_INVALIDPARAMETER;
        auto list = std::make_shared<std::vector<ElementInfo>>();
        {
            std::lock_guard lock(document_->mutex);
            if (HRESULT hr = usable(); FAILED(hr))
                return hr;
            // Children are described with mode 0, since they are listed here without being opened.
            for (const auto& child : element_->children)
                list->push_back({child->name, describe(*child, 0)});
        }
        return createObject<ElementEnumerator>(nullptr, IID_IEnumSTATSTG, reinterpret_cast<void**>(elements),
                                               std::move(list));
    }

    HRESULT DestroyElement(LPCOLESTR name) override {
        if (!name)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = writable(); FAILED(hr))
            return hr;
        // An open element is not protected from being destroyed: remove() detaches it with
        // everything below it, and handles still open on them then return STG_E_REVERTED.
        if (!element_->find(name))
            return STG_E_FILENOTFOUND;
        element_->remove(name);
        changed();
        return S_OK;
    }

    HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) override {
        if (!oldName || !newName)
            return STG_E_INVALIDPOINTER;
        if (!validName(newName))
            return STG_E_INVALIDNAME;
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = writable(); FAILED(hr))
            return hr;
        auto element = element_->find(oldName);
        if (!element)
            return STG_E_FILENOTFOUND;
        // Finding the element itself is allowed, so a rename that changes only the case, such as
        // "data" to "Data", goes through.
        if (auto other = element_->find(newName); other && other != element)
            return STG_E_FILEALREADYEXISTS;
        if (element->openCount > 0)
            return STG_E_ACCESSDENIED;
        element->name = newName;
        changed();
        return S_OK;
    }

    HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* created, const FILETIME*,
                            const FILETIME* modified) override {
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = writable(); FAILED(hr))
            return hr;
        // A null name means this storage itself.
        auto element = name ? element_->find(name) : element_;
        if (!element)
            return STG_E_FILENOTFOUND;
        if (created)
            element->created = *created;
        if (modified)
            element->modified = *modified;
        // changed() is not used here, because it would stamp this storage with the current time
        // and undo a modified time just set on it.
        document_->dirty = true;
        return S_OK;
    }

    HRESULT SetClass(REFCLSID clsid) override {
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = writable(); FAILED(hr))
            return hr;
        element_->clsid = clsid;
        document_->dirty = true;
        return S_OK;
    }

    HRESULT SetStateBits(DWORD bits, DWORD mask) override {
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = writable(); FAILED(hr))
            return hr;
        // Only the bits in the mask change. With 0xF0 stored, bits 0x0F and mask 0x3C, 0xC0 is
        // kept, 0x0C is taken over and the result is 0xCC.
        element_->stateBits = (element_->stateBits & ~mask) | (bits & mask);
        document_->dirty = true;
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        *stat = describe(*element_, mode_);
        if (!(flags & STATFLAG_NONAME)) {
            // The root goes by the path of its document rather than by an element name.
            const std::u16string name = isRoot_ ? rootName() : element_->name;
            if (!(stat->pwcsName = taskString(name)))
                return STG_E_INSUFFICIENTMEMORY;
        }
        return S_OK;
    }

private:
    // Callers hold the document's mutex, since another thread may close the document or detach the
    // element at any time.
    HRESULT usable() const { return document_->closed || element_->detached ? STG_E_REVERTED : S_OK; }
    HRESULT writable() const {
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        return writes(mode_) ? S_OK : STG_E_ACCESSDENIED;
    }
    // Stamps this storage, not its parents, and marks the document so that the next save is not
    // skipped. Needs the mutex held.
    void changed() {
        element_->modified = now();
        document_->dirty = true;
    }
    std::u16string rootName() const { return utf8ToWide(document_->path); }

    // Child elements are opened exclusively; writing needs a parent open for writing.
    HRESULT checkChildMode(DWORD mode) const {
        if (!validMode(mode) || (mode & 0x70) != STGM_SHARE_EXCLUSIVE)
            return STG_E_INVALIDFLAG;
        // A child open for writing under a read-only parent would get round the parent's mode. A
        // read-only child is allowed under either kind.
        return writes(mode) && !writes(mode_) ? STG_E_ACCESSDENIED : S_OK;
    }

    // Runs with the document's mutex held, and the constructor of the new handle locks it again,
    // so the mutex has to be one that its owner can lock repeatedly.
    HRESULT open(std::shared_ptr<Element> element, DWORD mode, void** object) {
        if (element->type == STGTY_STREAM)
            return openStreamObject(document_, std::move(element), mode, reinterpret_cast<IStream**>(object));
        return openStorageObject(document_, std::move(element), mode, false,
                                 reinterpret_cast<IStorage**>(object));
    }

    // Shared by CreateStream and CreateStorage, which fold their reserved arguments into one value
    // so that a single non-zero one is refused. The output pointer is cleared before the other
    // checks, so the caller finds null after a refusal.
    HRESULT createElement(LPCOLESTR name, DWORD mode, DWORD reserved, DWORD type, void** object) {
        if (!object)
            return STG_E_INVALIDPOINTER;
        *object = nullptr;
        if (!name)
            return STG_E_INVALIDNAME;
        if (reserved)
            return STG_E_INVALIDPARAMETER;
        if (HRESULT hr = checkChildMode(mode); FAILED(hr))
            return hr;
        if (!validName(name))
            return STG_E_INVALIDNAME;
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = writable(); FAILED(hr))
            return hr;
        if (auto existing = element_->find(name)) {
            if (!(mode & STGM_CREATE))
                return STG_E_FILEALREADYEXISTS;
            // An element in use is not replaced, unlike in DestroyElement, which detaches it.
            // Replacing ignores the type, so a new stream may take the place of a storage and all
            // it holds.
            if (existing->openCount > 0)
                return STG_E_ACCESSDENIED;
            element_->remove(name);
        }
        auto element = std::make_shared<Element>();
        element->name = name;
        element->type = type;
        element->created = element->modified = now();
        element_->children.push_back(element);
        // The new element belongs to this storage's content, so this storage's modified time moves
        // too.
        changed();
        return open(std::move(element), mode, object);
    }

    HRESULT openElement(LPCOLESTR name, DWORD mode, bool reserved, DWORD type, void** object) {
        if (!object)
            return STG_E_INVALIDPOINTER;
        *object = nullptr;
        if (!name)
            return STG_E_INVALIDNAME;
        if (reserved)
            return STG_E_INVALIDPARAMETER;
        if (HRESULT hr = checkChildMode(mode); FAILED(hr))
            return hr;
        if (mode & STGM_CREATE)
            return STG_E_INVALIDFLAG;
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        auto element = element_->find(name);
        // An element of the other type is reported as not found; writeElement relies on this
        // failure to fall back to creating.
        if (!element || element->type != type)
            return STG_E_FILENOTFOUND;
        // Children are exclusive, so one open handle, even a reader or a cloned stream, blocks
        // another.
        if (element->openCount > 0)
            return STG_E_ACCESSDENIED;
        return open(std::move(element), mode, object);
    }

    std::shared_ptr<Document> document_;
    // Shared with the tree, so it stays valid after being removed from its parent; usable() tells
    // whether it still counts. Revert may point it at a new root.
    std::shared_ptr<Element> element_;
    DWORD mode_;
    bool isRoot_;
};

} // namespace

HRESULT openStorageObject(std::shared_ptr<Document> document, std::shared_ptr<Element> element, DWORD mode,
                          bool isRoot, IStorage** storage) {
    return createObject<StorageObject>(nullptr, IID_IStorage, reinterpret_cast<void**>(storage),
                                       std::move(document), std::move(element), mode, isRoot);
}

HRESULT openRootStorage(std::shared_ptr<Document> document, DWORD mode, IStorage** storage) {
    // The root is copied out before the document is moved from, because the order in which call
    // arguments are set up is not fixed.
    auto root = document->root;
    return openStorageObject(std::move(document), std::move(root), mode, true, storage);
}

} // namespace corvane::storage
