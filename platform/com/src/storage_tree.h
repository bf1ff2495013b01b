// The in-memory tree behind a structured storage: storages holding named storages and streams.
#pragma once

#include "corvane/com/stream.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::storage {

struct Element {
    std::u16string name;
    DWORD type = STGTY_STREAM; // STGTY_STORAGE or STGTY_STREAM
    CLSID clsid{};
    DWORD stateBits = 0;
    FILETIME created{};
    FILETIME modified{};
    std::vector<BYTE> bytes;                        // a stream's content
    std::vector<std::shared_ptr<Element>> children; // a storage's elements
    int openCount = 0;                              // objects open on this element
    bool detached = false;                          // destroyed, replaced or reverted while open

    // The child of that name (ignoring case), or null.
    std::shared_ptr<Element> find(std::u16string_view childName) const;
    void remove(std::u16string_view childName);
    // Marks this element and everything below it as gone for the objects still open on them.
    void detach();
};

// Names compare as the compound-file format orders them: case-insensitively.
bool sameName(std::u16string_view a, std::u16string_view b);
// The form of a name under which equal names are the same text.
std::u16string nameKey(std::u16string_view name);
// At most 31 characters, none of '\', '/', ':', '!'.
bool validName(std::u16string_view name);

FILETIME now();

} // namespace corvane::storage
