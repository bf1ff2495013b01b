#include "corvane/com/memory.h"

#include <cstdlib>

// The task allocator is the C heap: one heap for every module of the process.
LPVOID CoTaskMemAlloc(SIZE_T size) {
    return std::malloc(size ? size : 1);
}

void CoTaskMemFree(LPVOID block) {
    std::free(block);
}
