// The allocator's free and realloc replaced for the test program, and the search of the blocks they free.
#include "freed_blocks.h"

#include "corvane/base/text.h"

#include <atomic>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>

// The C library's own entry points. The replacements below need them, since calling free from
// inside free would recurse.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);

namespace {

constexpr int kDepth = 48;
constexpr int kMostFinds = 64;
constexpr int kMostNeedles = 16;

// A fixed-size record with no heap members, so that a find can be stored from inside free without
// allocating.
struct Find {
    int needle;
    int depth;
    void* frames[kDepth];
};

std::atomic<bool> armed{false};
// Points into the armed search's own vector. These globals are shared, so only one search can run
// at a time.
const corvane::testing::Needle* needles = nullptr;
int needleCount = 0;
Find finds[kMostFinds];
std::atomic<int> findCount{0};
// Search may itself cause a free. This per-thread flag lets that one go straight to zeroing and
// release, while other threads' frees are still searched.
thread_local bool searching = false;

bool LibraryIs(const Dl_info& info, const char* part) {
    return info.dli_fname && std::strstr(info.dli_fname, part);
}

// Whether the release whose caller is frames[from] was made by Qt's own code.
bool ReleasedByQt(void* const* frames, int depth, int from) {
    // Walks outward past allocator and string-release frames; the first other frame decides. With
    // libstdc++, then QArrayData, then libQt6Widgets the answer is true; with the test program in
    // third place it is false.
    for (int i = from; i < depth; ++i) {
        Dl_info info{};
        // An address that cannot be placed counts as not Qt's, so the find is reported rather than
        // dropped.
        if (!dladdr(frames[i], &info))
            return false;
        const bool allocator = LibraryIs(info, "/libc.so") || LibraryIs(info, "/libstdc++.so");
        const bool stringRelease =
            LibraryIs(info, "/libQt6Core.so") && info.dli_sname && std::strstr(info.dli_sname, "QArrayData");
        if (!allocator && !stringRelease)
            return LibraryIs(info, "/libQt6");
    }
    return false;
}

// Kept out of line so that frame 0 is this function, which Finish leaves out by starting at frame
// 1.
__attribute__((noinline)) void Search(void* block, void* caller) {
    const size_t size = malloc_usable_size(block);
    for (int n = 0; n < needleCount; ++n) {
        const std::string& bytes = needles[n].bytes;
        // The whole usable size is searched, which may exceed what was asked for. An empty needle
        // would match every block.
        if (!memmem(block, size, bytes.data(), bytes.size()))
            continue;
        Find find{};
        find.needle = n;
        find.depth = backtrace(find.frames, kDepth);
        int from = 0;
        // Skips the frames of the replacement itself. If the caller is not on the stack, from
        // reaches depth and the find is kept.
        while (from < find.depth && find.frames[from] != caller)
            ++from;
        if (ReleasedByQt(find.frames, find.depth, from))
            continue;
        // Each thread gets its own slot. Past the limit finds are only counted, for the closing
        // line in Finish.
        const int at = findCount.fetch_add(1);
        if (at < kMostFinds)
            finds[at] = find;
    }
}

void Release(void* block, void* caller) {
    if (!block)
        return;
    if (armed && !searching) {
        searching = true;
        Search(block, caller);
        searching = false;
    }
    std::memset(block, 0, malloc_usable_size(block));
    __libc_free(block);
}

std::string Symbol(void* frame) {
    Dl_info info{};
    if (!dladdr(frame, &info) || !info.dli_sname)
        return "?";
    int status = 0;
    char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : info.dli_sname;
    // The demangler's buffer comes from malloc and is ours to free; it is null when demangling
    // fails, as for plain C names.
    std::free(plain);
    return name.substr(0, 160);
}

} // namespace

extern "C" void free(void* block) {
    // The return address must be taken here, where it lies in the code that called free; inside
    // Release it would lie in this function.
    Release(block, __builtin_return_address(0));
}

// Every realloc moves the block, so that what it leaves behind is released, searched and zeroed here.
extern "C" void* realloc(void* block, size_t size) {
    if (!block)
        return __libc_malloc(size);
    if (size == 0) {
        Release(block, __builtin_return_address(0));
        return nullptr;
    }
    void* moved = __libc_malloc(size);
    // On failure the old block stays untouched and still belongs to the caller.
    if (!moved)
        return nullptr;
    // Copies the smaller size: growing from 24 usable bytes to 100 copies 24, shrinking to 10
    // copies 10.
    std::memcpy(moved, block, std::min(size, malloc_usable_size(block)));
    Release(block, __builtin_return_address(0));
    return moved;
}

namespace corvane::testing {

FreedBlockSearch::FreedBlockSearch(std::vector<Needle> list) : needles_(std::move(list)) {
    if (needles_.size() > size_t(kMostNeedles))
        needles_.resize(kMostNeedles);
    // The first stack walk loads the unwinder, which allocates: done before the search starts.
    void* warm[2];
    backtrace(warm, 2);
    // The list and the counters are set before armed, since another thread may search as soon as
    // it is true.
    needles = needles_.data();
    needleCount = int(needles_.size());
    findCount = 0;
    armed = true;
}

FreedBlockSearch::~FreedBlockSearch() {
    // Covers a search that ends without Finish, before needles_ is destroyed.
    armed = false;
}

std::vector<std::string> FreedBlockSearch::Finish() {
    // Disarmed first, because building the report allocates and frees strings too.
    armed = false;
    std::vector<std::string> described;
    // With 70 finds, 64 are described and the last line says "and 6 more".
    const int count = std::min(findCount.load(), kMostFinds);
    for (int f = 0; f < count; ++f) {
        std::string text = needles_[size_t(finds[f].needle)].name + " freed at:";
        for (int i = 1, shown = 0; i < finds[f].depth && shown < 6; ++i) {
            const std::string symbol = Symbol(finds[f].frames[i]);
            // The allocator's and the standard strings' own frames say nothing of who held the copy.
            if (symbol.starts_with("std::") || symbol == "free" || symbol == "realloc")
                continue;
            text += "\n    " + symbol;
            ++shown;
        }
        described.push_back(text);
    }
    if (findCount > kMostFinds)
        described.push_back("and " + std::to_string(findCount - kMostFinds) + " more");
    return described;
}

namespace {

std::vector<Needle> InBothEncodings(const std::string& name, const std::string& ansi) {
    const std::u16string wide = corvane::ansiToWide(ansi);
    // For "ab" this gives two ANSI bytes and four UTF-16LE bytes, 61 00 62 00.
    return {{name + " (ANSI)", ansi},
            {name + " (UTF-16LE)", std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2)}};
}

} // namespace

std::vector<Needle> WholeAndHalves(const std::string& name, const std::string& ansi) {
    // Nine characters split into four and five. Each text yields six needles, so two texts fit
    // under kMostNeedles and a third would be cut short.
    const size_t half = ansi.size() / 2;
    std::vector<Needle> needles = InBothEncodings(name, ansi);
    for (auto& needle : InBothEncodings(name + ", first half", ansi.substr(0, half)))
        needles.push_back(needle);
    for (auto& needle : InBothEncodings(name + ", second half", ansi.substr(half)))
        needles.push_back(needle);
    return needles;
}

} // namespace corvane::testing
