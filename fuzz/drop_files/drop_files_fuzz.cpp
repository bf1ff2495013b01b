// A CF_HDROP block as another program hands it over: the bytes become the global block, and every name it
// claims to hold (and one past them) is asked for, measured and copied into a buffer of a path's size and
// into a tiny one.
#include "corvane/ole/drop_files.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return 0;
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    const UINT count = DragQueryFileA(block, 0xFFFFFFFFu, nullptr, 0);
    for (UINT index = 0; index < count && index < 64; ++index) {
        const UINT length = DragQueryFileA(block, index, nullptr, 0);
        char path[MAX_PATH];
        const UINT copied = DragQueryFileA(block, index, path, MAX_PATH);
        if (copied > length || copied >= MAX_PATH || path[copied] != '\0')
            std::abort();
        char tiny[2];
        if (DragQueryFileA(block, index, tiny, sizeof tiny) > 1)
            std::abort();
    }
    if (DragQueryFileA(block, count, nullptr, 0) != 0)
        std::abort();
    GlobalFree(block);
    return 0;
}
