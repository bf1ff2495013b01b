/*
 * Walks the mappings listed in /proc/self/maps and copies each readable and writable one, chunk by
 * chunk, from /proc/self/mem into a scratch mapping, where holds() looks for the text. The scratch
 * mapping is left out of the search because it would otherwise show the copy of a chunk already
 * read.
 */
#include "process_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace corvane::services::testing {

namespace {

constexpr size_t kChunk = size_t(1) << 20;

// Whether `bytes` hold the single-byte form of `text`.
bool holds(const unsigned char* bytes, size_t size, std::u16string_view text) {
    // Adding on the left instead of subtracting from size keeps a buffer shorter than the text
    // from wrapping the unsigned bound.
    for (size_t at = 0; at + text.size() <= size; ++at) {
        size_t same = 0;
        while (same < text.size() && bytes[at + same] == text[same])
            ++same;
        if (same == text.size())
            return true;
    }
    return false;
}

} // namespace

bool MemoryHoldsBytesOf(std::u16string_view text) {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    // Chunks are read into a mapping of their own, which the search passes over.
    const size_t scratchSize = kChunk + text.size();
    auto* scratch = static_cast<unsigned char*>(
        mmap(nullptr, scratchSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    bool found = false;
    char line[4096];
    while (maps && memory >= 0 && scratch != MAP_FAILED && !found && std::fgets(line, sizeof line, maps)) {
        uintptr_t start = 0, end = 0;
        char permissions[5] = {};
        char path[4096] = {};
        // A mapping without a name still gives three fields and leaves path empty, so anonymous
        // memory is searched.
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %4095s", &start, &end, permissions, path) < 3)
            continue;
        const auto mine = reinterpret_cast<uintptr_t>(scratch);
        if (permissions[0] != 'r' || permissions[1] != 'w' || std::strcmp(path, "[stack]") == 0 ||
            (start <= mine && mine < end))
            continue;
        // Steps are kChunk long but reads go text.size() further, so a match that starts on a
        // chunk's last byte is still seen whole.
        for (uintptr_t at = start; at < end && !found; at += kChunk) {
            const size_t wanted = std::min<size_t>(scratchSize, end - at);
            const ssize_t read = ::pread(memory, scratch, wanted, off_t(at));
            // A range that cannot be read ends this mapping's search only; the next line of maps
            // goes on.
            if (read <= 0)
                break;
            found = holds(scratch, size_t(read), text);
        }
    }
    if (scratch != MAP_FAILED)
        munmap(scratch, scratchSize);
    if (memory >= 0)
        ::close(memory);
    if (maps)
        std::fclose(maps);
    return found;
}

} // namespace corvane::services::testing
