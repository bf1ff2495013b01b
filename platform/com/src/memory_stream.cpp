// IStream over a global memory block.
#include "corvane/com/object.h"
#include "corvane/com/stream.h"
#include "stream_copy.h"
#include "stream_seek.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace corvane {
namespace {

// The block and what clones of one stream share.
struct SharedBlock {
    // Guards the block and also the position of each stream that shares it.
    std::mutex mutex;
    // Kept here and not in the streams, so that when growing changes the handle every clone sees
    // the new one.
    HGLOBAL block;
    bool deleteOnRelease;

    // Runs when the last stream holding the shared pointer is gone, so releasing one clone doesn't
    // take the bytes from the others.
    ~SharedBlock() {
        if (deleteOnRelease)
            GlobalFree(block);
    }
};

// Clones share the bytes but not the position: what one writes the others can read at once, while
// each moves through the block by itself.
class MemoryStream : public ComObject<IStream> {
public:
    explicit MemoryStream(std::shared_ptr<SharedBlock> shared, ULONGLONG position = 0)
        : shared_(std::move(shared)), position_(position) {}

    HGLOBAL block() const { return shared_->block; }

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(shared_->mutex);
        const SIZE_T length = GlobalSize(shared_->block);
        // With 10 bytes and the position at 8, a read of 4 copies 2, moves to 10 and returns
        // S_FALSE. A position past the end, possible after the block shrinks, gives 0 instead of a
        // wrapped difference.
        const ULONG count = position_ >= length ? 0 : ULONG(std::min<ULONGLONG>(size, length - position_));
        if (count) {
            auto* data = static_cast<const BYTE*>(GlobalLock(shared_->block));
            std::memcpy(buffer, data + position_, count);
            GlobalUnlock(shared_->block);
            position_ += count;
        }
        if (read)
            *read = count;
        return count == size ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
        if (written)
            *written = 0;
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(shared_->mutex);
        const ULONGLONG end = position_ + size;
        // When growing fails nothing has been copied and the position is unchanged. Bytes between
        // the old end and the position are zeroed by the growth.
        if (end > GlobalSize(shared_->block) && !grow(end))
            return STG_E_MEDIUMFULL;
        if (size) {
            auto* data = static_cast<BYTE*>(GlobalLock(shared_->block));
            std::memcpy(data + position_, buffer, size);
            GlobalUnlock(shared_->block);
        }
        position_ = end;
        if (written)
            *written = size;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        std::lock_guard lock(shared_->mutex);
        return seekStream(position_, GlobalSize(shared_->block), move, origin, newPosition);
    }

    // `grow` shrinks as well. The position is left where it is, even when it now lies past the
    // end.
    HRESULT SetSize(ULARGE_INTEGER size) override {
        std::lock_guard lock(shared_->mutex);
        return grow(size.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
    }

    HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override {
        // The mutex is not taken here. It is not recursive, so a Read or Write on this stream or
        // on a clone would deadlock if it were held.
        return copyStream(this, target, size, read, written);
    }

    // Writes reach the block at once, so there is nothing left to commit.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = GlobalSize(shared_->block);
        stat->grfMode = STGM_READWRITE;
        return S_OK;
    }

    HRESULT Clone(IStream** clone) override {
        if (!clone)
            return STG_E_INVALIDPOINTER;
        // The lock keeps the position steady while it is copied. The clone starts there and then
        // moves independently.
        std::lock_guard lock(shared_->mutex);
        return createObject<MemoryStream>(nullptr, IID_IStream, reinterpret_cast<void**>(clone), shared_,
                                          position_);
    }

private:
    // The caller must hold the shared mutex. Sizes above half of the SIZE_T range are refused
    // before the cast.
    bool grow(ULONGLONG size) {
        if (size > SIZE_T(-1) / 2)
            return false;
        HGLOBAL grown = GlobalReAlloc(shared_->block, SIZE_T(size), GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!grown)
            return false;
        // Needed for fixed blocks, which are named by their address and so change handle when they
        // move.
        shared_->block = grown;
        return true;
    }

    std::shared_ptr<SharedBlock> shared_;
    ULONGLONG position_;
};

} // namespace
} // namespace corvane

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream) {
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    // With no block given, the stream starts on a new empty one.
    const bool own = !block;
    if (own && !(block = GlobalAlloc(GMEM_MOVEABLE, 0)))
        return E_OUTOFMEMORY;
    if (!own) {
        // A handle that can't be locked is unknown and is refused. The pair leaves the lock count
        // as it was.
        if (!GlobalLock(block))
            return E_INVALIDARG;
        GlobalUnlock(block);
    }
    auto shared = std::make_shared<corvane::SharedBlock>();
    shared->block = block;
    // When this is FALSE the block outlives the streams, even one allocated here. The caller then
    // gets the handle through GetHGlobalFromStream and frees it.
    shared->deleteOnRelease = deleteOnRelease;
    return corvane::createObject<corvane::MemoryStream>(nullptr, IID_IStream,
                                                        reinterpret_cast<void**>(stream), std::move(shared));
}

HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block) {
    if (!stream || !block)
        return E_INVALIDARG;
    // Other implementations of IStream have no block to give and are refused. The handle returned
    // is not a copy: it stays shared with the stream, and a later write may replace it if the
    // block is fixed.
    auto* memory = dynamic_cast<corvane::MemoryStream*>(stream);
    if (!memory)
        return E_INVALIDARG;
    *block = memory->block();
    return S_OK;
}
