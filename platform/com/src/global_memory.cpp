// Global memory blocks. Every handle is looked up in one table, so a stale or foreign handle is refused
// instead of being dereferenced.
#include "corvane/com/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
    BYTE* data = nullptr;
    SIZE_T size = 0;
    SIZE_T capacity = 0;
    UINT flags = 0;
    UINT locks = 0;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<HGLOBAL, Block> blocks;
};

Table& table() {
    static Table* instance = new Table; // lives to the end of the process, past every static destructor
    return *instance;
}

// Grows the capacity geometrically so that streams writing a byte at a time stay linear.
bool resize(Block& block, SIZE_T bytes, bool zero) {
    if (bytes > block.capacity) {
        const SIZE_T capacity = std::max(bytes, block.capacity + block.capacity / 2);
        auto* data = static_cast<BYTE*>(std::realloc(block.data, capacity));
        if (!data)
            return false;
        block.data = data;
        block.capacity = capacity;
    }
    if (bytes > block.size && zero)
        std::memset(block.data + block.size, 0, bytes - block.size);
    block.size = bytes;
    return true;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    Block block;
    block.flags = flags;
    block.capacity = std::max<SIZE_T>(bytes, 1);
    block.data = static_cast<BYTE*>(std::malloc(block.capacity));
    if (!block.data)
        return nullptr;
    block.size = bytes;
    if (flags & GMEM_ZEROINIT)
        std::memset(block.data, 0, block.capacity);
    // A moveable block is named by a token of its own; a fixed one by its address.
    HGLOBAL handle = block.data;
    if (flags & GMEM_MOVEABLE) {
        handle = std::malloc(1);
        if (!handle) {
            std::free(block.data);
            return nullptr;
        }
    }
    std::lock_guard lock(table().mutex);
    table().blocks.emplace(handle, block);
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
    std::lock_guard lock(table().mutex);
    auto found = table().blocks.find(handle);
    if (found == table().blocks.end())
        return nullptr;
    Block& block = found->second;
    if (!resize(block, bytes, flags & GMEM_ZEROINIT))
        return nullptr;
    if (block.flags & GMEM_MOVEABLE || block.data == handle)
        return handle;
    // A fixed block that moved is named by its new address.
    Block moved = block;
    table().blocks.erase(found);
    table().blocks.emplace(moved.data, moved);
    return moved.data;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    std::lock_guard lock(table().mutex);
    auto found = table().blocks.find(handle);
    return found == table().blocks.end() ? 0 : found->second.size;
}

LPVOID GlobalLock(HGLOBAL handle) {
    std::lock_guard lock(table().mutex);
    auto found = table().blocks.find(handle);
    if (found == table().blocks.end())
        return nullptr;
    ++found->second.locks;
    return found->second.data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    std::lock_guard lock(table().mutex);
    auto found = table().blocks.find(handle);
    if (found == table().blocks.end() || found->second.locks == 0)
        return FALSE;
    return --found->second.locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    if (!handle)
        return nullptr;
    std::lock_guard lock(table().mutex);
    auto found = table().blocks.find(handle);
    if (found == table().blocks.end())
        return handle;
    std::free(found->second.data);
    if (found->second.flags & GMEM_MOVEABLE)
        std::free(handle);
    table().blocks.erase(found);
    return nullptr;
}
