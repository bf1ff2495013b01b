// ILockBytes over a global memory block: the byte array a storage can live in.
#include "corvane/com/object.h"
#include "corvane/com/stream.h"

#include <cstring>
#include <mutex>

namespace corvane {
namespace {

// The handle can change when the array grows, so reads, writes and resizes take the mutex before
// they use `block_`.
class MemoryLockBytes : public ComObject<ILockBytes> {
public:
    MemoryLockBytes(HGLOBAL block, bool deleteOnRelease) : block_(block), deleteOnRelease_(deleteOnRelease) {}
    // Frees the current handle, which may differ from the one passed in at creation. Without the
    // flag the block stays with the caller.
    ~MemoryLockBytes() override {
        if (deleteOnRelease_)
            GlobalFree(block_);
    }

    HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG size, ULONG* read) override {
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(mutex_);
        const SIZE_T length = GlobalSize(block_);
        // The offset is compared first so that the subtraction can't wrap below zero. With 10
        // bytes, a read of 4 at offset 8 gets 2, and one at offset 12 gets none. A short read
        // still returns S_OK, so callers must look at `read`.
        const ULONG count =
            offset.QuadPart >= length ? 0 : ULONG(std::min<ULONGLONG>(size, length - offset.QuadPart));
        if (count) {
            std::memcpy(buffer, static_cast<const BYTE*>(GlobalLock(block_)) + offset.QuadPart, count);
            GlobalUnlock(block_);
        }
        if (read)
            *read = count;
        return S_OK;
    }

    HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG size, ULONG* written) override {
        if (written)
            *written = 0;
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(mutex_);
        // A write inside the array leaves its size alone; one that ends past it grows it first.
        // Writing 2 bytes at offset 6 of a 4-byte array makes it 8 bytes long, with bytes 4 and 5
        // zero.
        const ULONGLONG end = offset.QuadPart + size;
        if (end > GlobalSize(block_) && !resize(end))
            return STG_E_MEDIUMFULL;
        if (size) {
            std::memcpy(static_cast<BYTE*>(GlobalLock(block_)) + offset.QuadPart, buffer, size);
            GlobalUnlock(block_);
        }
        if (written)
            *written = size;
        return S_OK;
    }

    HRESULT Flush() override { return S_OK; }

    // Works both ways: a smaller size cuts the array, a larger one adds zero bytes.
    HRESULT SetSize(ULARGE_INTEGER size) override {
        std::lock_guard lock(mutex_);
        return resize(size.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
    }

    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_LOCKBYTES;
        stat->cbSize.QuadPart = GlobalSize(block_);
        stat->grfMode = STGM_READWRITE;
        return S_OK;
    }

private:
    // The caller must hold `mutex_`.
    bool resize(ULONGLONG size) {
        // The limit also keeps the cast below from cutting the size where SIZE_T is narrower than
        // ULONGLONG.
        if (size > SIZE_T(-1) / 2)
            return false;
        // A fixed block that moves comes back under a new handle, so the result must be stored. On
        // failure the old block and its contents remain in use.
        HGLOBAL grown = GlobalReAlloc(block_, SIZE_T(size), GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!grown)
            return false;
        block_ = grown;
        return true;
    }

    std::mutex mutex_;
    HGLOBAL block_;
    bool deleteOnRelease_;
};

} // namespace
} // namespace corvane

HRESULT CreateILockBytesOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, ILockBytes** bytes) {
    if (!bytes)
        return E_INVALIDARG;
    *bytes = nullptr;
    if (!block) {
        // An empty block still has a handle, and the first write grows it.
        if (!(block = GlobalAlloc(GMEM_MOVEABLE, 0)))
            return E_OUTOFMEMORY;
    } else {
        // Locking serves as a test that the handle is known. The unlock puts the lock count back.
        if (!GlobalLock(block))
            return E_INVALIDARG;
        GlobalUnlock(block);
    }
    return corvane::createObject<corvane::MemoryLockBytes>(
        nullptr, IID_ILockBytes, reinterpret_cast<void**>(bytes), block, deleteOnRelease != FALSE);
}
