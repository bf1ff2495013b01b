/*
 * Looks up, removes and invalidates elements in the in-memory tree, and supplies the name rules
 * and timestamps used with it. Lookup and removal share one case folding, so they agree on which
 * names are equal. Nothing here locks; callers must guard a shared tree.
 */
#include "storage_tree.h"

#include <algorithm>
#include <chrono>

namespace corvane::storage {

namespace {

char16_t upper(char16_t c) {
    // Covers ASCII and Latin-1 letters: 0xE9 becomes 0xC9. 0xF7 is the division sign and has no
    // upper case.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 0x20);
    return c;
}

} // namespace

bool sameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return upper(x) == upper(y); });
}

std::u16string nameKey(std::u16string_view name) {
    std::u16string key(name);
    for (auto& c : key)
        c = upper(c);
    return key;
}

bool validName(std::u16string_view name) {
    // 31 units and a terminator fill the 64-byte name field of a directory entry.
    return !name.empty() && name.size() <= 31 && name.find_first_of(u"\\/:!") == std::u16string_view::npos;
}

std::shared_ptr<Element> Element::find(std::u16string_view childName) const {
    for (const auto& child : children)
        if (sameName(child->name, childName))
            return child;
    return nullptr;
}

void Element::remove(std::u16string_view childName) {
    auto found = std::find_if(children.begin(), children.end(),
                              [&](const auto& child) { return sameName(child->name, childName); });
    if (found == children.end())
        return;
    (*found)->detach();
    children.erase(found);
}

void Element::detach() {
    detached = true;
    for (const auto& child : children)
        child->detach();
}

FILETIME now() {
    // 100-ns intervals from 1601-01-01 to the Unix epoch.
    constexpr ULONGLONG epochOffset = 116444736000000000ULL;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds divided by 100 give FILETIME ticks, so one second adds 10,000,000.
    const ULONGLONG ticks =
        epochOffset + ULONGLONG(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

} // namespace corvane::storage
