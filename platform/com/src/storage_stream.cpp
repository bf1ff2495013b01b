// A stream element of a document, seen through IStream.
#include "corvane/com/object.h"
#include "storage_objects.h"
#include "stream_copy.h"
#include "stream_seek.h"

#include <algorithm>
#include <cstring>

namespace corvane::storage {

namespace {

// Streams of a compound file are limited to 32-bit sizes.
constexpr ULONGLONG maxStreamSize = 0xFFFFFFFFull;

// A handle on a stream element with its own position. The bytes live in the shared element, so a
// write through one handle is seen at once by its clones. Methods that touch the element take the
// document's mutex first and then check usable().
class StreamObject : public ComObject<IStream> {
public:
    StreamObject(std::shared_ptr<Document> document, std::shared_ptr<Element> element, DWORD mode,
                 ULONGLONG position = 0)
        : document_(std::move(document)), element_(std::move(element)), mode_(mode), position_(position) {
        std::lock_guard lock(document_->mutex);
        ++element_->openCount;
    }
    // The element can be opened again once the original handle and all its clones have gone.
    ~StreamObject() override {
        std::lock_guard lock(document_->mutex);
        --element_->openCount;
    }

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        if (read)
            *read = 0;
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        if (!reads(mode_))
            return STG_E_ACCESSDENIED;
        const auto& bytes = element_->bytes;
        // Testing the position first keeps the subtraction from wrapping when it lies past the
        // end. In a 10-byte stream at position 8, a read of 4 gets 2 bytes, moves to 10 and
        // returns S_FALSE.
        const ULONG count =
            position_ >= bytes.size() ? 0 : ULONG(std::min<ULONGLONG>(size, bytes.size() - position_));
        // The buffer may be null for a read of size zero, so memcpy is called only when there is
        // something to copy.
        if (count)
            std::memcpy(buffer, bytes.data() + position_, count);
        position_ += count;
        if (read)
            *read = count;
        return count == size ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
        if (written)
            *written = 0;
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        if (!writes(mode_))
            return STG_E_ACCESSDENIED;
        const ULONGLONG end = position_ + size;
        // The stream grows before anything is copied, so a failed resize leaves content and
        // position as they were. If the position lies past the end, the gap is filled with zeros:
        // writing 2 bytes at 6 in a 4-byte stream makes 8 bytes, with 4 and 5 zero.
        if (end > element_->bytes.size())
            if (HRESULT hr = resize(end); FAILED(hr))
                return hr;
        if (size)
            std::memcpy(element_->bytes.data() + position_, buffer, size);
        position_ = end;
        changed();
        if (written)
            *written = size;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        // The size is read under the lock because a clone on another thread may be resizing the
        // same bytes.
        return seekStream(position_, element_->bytes.size(), move, origin, newPosition);
    }

    HRESULT SetSize(ULARGE_INTEGER size) override {
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        if (!writes(mode_))
            return STG_E_ACCESSDENIED;
        // The position is left alone, so after shrinking it can lie past the end. Read then
        // returns no bytes, and Write grows the stream again.
        if (HRESULT hr = resize(size.QuadPart); FAILED(hr))
            return hr;
        changed();
        return S_OK;
    }

    HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override {
        // No lock is taken here, so this method does not hold the document while the target,
        // perhaps in another document, is written to.
        return copyStream(this, target, size, read, written);
    }

    // Writes already went into the shared tree, and saving is left to the root storage. Commit and
    // Revert therefore only report whether the stream is still usable.
    HRESULT Commit(DWORD) override {
        std::lock_guard lock(document_->mutex);
        return usable();
    }
    HRESULT Revert() override {
        std::lock_guard lock(document_->mutex);
        return usable();
    }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        *stat = STATSTG{};
        if (!(flags & STATFLAG_NONAME)) {
            const auto& name = element_->name;
            // The caller owns this copy of the name and frees it with CoTaskMemFree.
            stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(WCHAR)));
            if (!stat->pwcsName)
                return STG_E_INSUFFICIENTMEMORY;
            std::copy(name.begin(), name.end(), stat->pwcsName);
            stat->pwcsName[name.size()] = 0;
        }
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = element_->bytes.size();
        stat->mtime = element_->modified;
        stat->ctime = element_->created;
        stat->grfMode = mode_;
        return S_OK;
    }

    HRESULT Clone(IStream** clone) override {
        if (!clone)
            return STG_E_INVALIDPOINTER;
        *clone = nullptr;
        std::lock_guard lock(document_->mutex);
        if (HRESULT hr = usable(); FAILED(hr))
            return hr;
        // The clone starts at the current position and then moves on its own. Its constructor
        // locks the mutex already held here, so that mutex must allow repeated locking by its
        // owner.
        return createObject<StreamObject>(nullptr, IID_IStream, reinterpret_cast<void**>(clone), document_,
                                          element_, mode_, position_);
    }

private:
    HRESULT usable() const { return document_->closed || element_->detached ? STG_E_REVERTED : S_OK; }

    HRESULT resize(ULONGLONG size) {
        // The limit comes before the cast, so a size such as 0x100000000 is refused and not cut
        // down to 0 where size_t has 32 bits.
        if (size > maxStreamSize)
            return STG_E_MEDIUMFULL;
        try {
            element_->bytes.resize(size_t(size));
        } catch (const std::bad_alloc&) {
            // An exception must not cross the COM interface, so lack of memory becomes an error
            // code. The vector keeps its old content in that case.
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }

    void changed() {
        element_->modified = now();
        document_->dirty = true;
    }

    std::shared_ptr<Document> document_;
    std::shared_ptr<Element> element_;
    DWORD mode_;
    ULONGLONG position_;
};

} // namespace

HRESULT openStreamObject(std::shared_ptr<Document> document, std::shared_ptr<Element> element, DWORD mode,
                         IStream** stream) {
    return createObject<StreamObject>(nullptr, IID_IStream, reinterpret_cast<void**>(stream),
                                      std::move(document), std::move(element), mode);
}

} // namespace corvane::storage
