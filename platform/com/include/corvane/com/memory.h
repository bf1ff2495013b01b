// Memory that crosses interfaces: the task allocator (freed by whoever receives it) and global memory
// blocks (HGLOBAL), which data transfer and memory streams hand around.
#pragma once

#include "corvane/base/types.h"

#include <vector>

using SIZE_T = size_t;

// The task allocator: any module may free what another allocated. Free accepts null.
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);

namespace corvane {

// Output slots for a call that hands out `count` task-memory blocks with their sizes (a cipher call over
// several buffers); whatever the call left in them is freed with the slots.
struct TaskBlocks {
    std::vector<BYTE*> blocks;
    std::vector<ULONG> sizes;
    explicit TaskBlocks(size_t count) : blocks(count, nullptr), sizes(count, 0) {}
    TaskBlocks(const TaskBlocks&) = delete;
    TaskBlocks& operator=(const TaskBlocks&) = delete;
    ~TaskBlocks() {
        for (BYTE* block : blocks)
            CoTaskMemFree(block);
    }
};

} // namespace corvane

// Global memory. A fixed block's handle is its address; a moveable block's handle is a token whose
// address GlobalLock gives. Every call checks the handle: an unknown one gives null, 0 or failure
// (ERROR_INVALID_HANDLE), never a crash.
using HGLOBAL = HANDLE;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_NOCOMPACT = 0x0010;
inline constexpr UINT GMEM_NODISCARD = 0x0020;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDABLE = 0x0100;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = GMEM_SHARE;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null on failure (bad flags or no memory). A block of 0 bytes is allowed.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Grows or shrinks a block; a moveable block keeps its handle, a fixed one may move (and then the new
// handle is returned). GMEM_ZEROINIT clears the added bytes.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// The block's size as last allocated; 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL block);
LPVOID GlobalLock(HGLOBAL block);
// Nonzero while the block stays locked, FALSE once its lock count is back at 0.
BOOL GlobalUnlock(HGLOBAL block);
// Null when freed; the handle itself when it was unknown.
HGLOBAL GlobalFree(HGLOBAL block);
