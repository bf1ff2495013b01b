// String tables: each deliverable keeps its texts (id -> text, exactly as they are to be shown) compiled
// into itself, and looks them up by id like a Windows string resource. A table belongs to the module it is
// compiled into, so two shared objects in one process may use the same ids for different texts.
//
// A deliverable registers its table with a namespace-scope object in one of its own sources:
//
//   namespace {
//   constexpr corvane::StringResource kStrings[] = {
//       {61698, "Date"},
//       {61702, "Action"},
//   };
//   const corvane::StringTable strings(kStrings);
//   }
//
// The source must be part of the program or shared object itself (or of an OBJECT library, or a static
// library linked as a whole archive): a static library's unreferenced object file is left out by the linker
// and its table with it.
#pragma once

#include "corvane/base/module.h"
#include "corvane/base/types.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// One text in UTF-8, as the sources are written; lookups give it in the ANSI code page.
struct StringResource {
    UINT id;
    std::string_view text;
};

// Registers `entries` for the module that holds them while the object lives. An id already registered for
// that module keeps its first text.
class StringTable {
public:
    explicit StringTable(std::span<const StringResource> entries);
    ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

private:
    HMODULE module_;
    std::span<const StringResource> entries_;
};

// The ANSI text of `id` in the tables of `module`.
std::optional<std::string> findString(HMODULE module, UINT id);

// The ANSI text of `id` in the tables of the calling module; empty when there is none.
[[gnu::noinline]] std::string loadString(UINT id);

} // namespace corvane
