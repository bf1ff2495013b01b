// Opens the input as a compound file held in a byte array and reads every stream of every storage.
#include "corvane/com/storage.h"

#include <cstring>

namespace {

using corvane::ComPtr;

constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Walks depth first: a child storage is opened, walked to its end and released before the next
// element is taken. An element that fails to open is skipped, so its siblings are still read.
void readAll(IStorage* storage) {
    ComPtr<IEnumSTATSTG> elements;
    if (FAILED(storage->EnumElements(0, nullptr, 0, elements.put())))
        return;
    STATSTG stat;
    while (elements->Next(1, &stat, nullptr) == S_OK) {
        if (stat.type == STGTY_STORAGE) {
            ComPtr<IStorage> child;
            if (SUCCEEDED(storage->OpenStorage(stat.pwcsName, nullptr, kRead, nullptr, 0, child.put())))
                readAll(child.get());
        } else {
            ComPtr<IStream> stream;
            if (SUCCEEDED(storage->OpenStream(stat.pwcsName, nullptr, kRead, 0, stream.put()))) {
                BYTE buffer[4096];
                ULONG read = 0;
                // The count is tested as well as the result, because a read at the end may succeed
                // with zero bytes and would otherwise loop forever.
                while (stream->Read(buffer, sizeof buffer, &read) == S_OK && read > 0) {
                }
            }
        }
        // Next allocates the name as task memory owned by the caller; it is freed only after the
        // open calls have used it.
        CoTaskMemFree(stat.pwcsName);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return 0;
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    ComPtr<ILockBytes> bytes;
    // TRUE hands the block to the byte array, which frees it on last release; only the failure
    // path frees it by hand.
    if (FAILED(CreateILockBytesOnHGlobal(block, TRUE, bytes.put()))) {
        GlobalFree(block);
        return 0;
    }
    ComPtr<IStorage> root;
    if (SUCCEEDED(StgOpenStorageOnILockBytes(bytes.get(), nullptr, kRead, nullptr, 0, root.put())))
        readAll(root.get());
    return 0;
}
