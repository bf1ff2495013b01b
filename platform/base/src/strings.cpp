#include "corvane/base/strings.h"

#include "corvane/base/text.h"

#include <map>
#include <mutex>

namespace corvane {

namespace {

struct Registered {
    const StringResource* table;
    std::string ansi;
};

// Per module, per id: the registering table and the text in ANSI.
using Texts = std::map<HMODULE, std::map<UINT, Registered>>;

std::mutex& textsMutex() {
    static auto* mutex = new std::mutex; // outlives the tables unregistering at exit
    return *mutex;
}

Texts& texts() {
    static auto* all = new Texts;
    return *all;
}

} // namespace

StringTable::StringTable(std::span<const StringResource> entries)
    : module_(moduleOf(entries.data())), entries_(entries) {
    std::lock_guard lock(textsMutex());
    auto& ids = texts()[module_];
    for (const auto& entry : entries) {
        // The sources are UTF-8; a character the code page lacks would be a fault in the table itself.
        ids.try_emplace(entry.id, Registered{entries_.data(), wideToAnsi(utf8ToWide(entry.text))});
    }
}

StringTable::~StringTable() {
    std::lock_guard lock(textsMutex());
    auto& ids = texts()[module_];
    std::erase_if(ids, [&](const auto& item) { return item.second.table == entries_.data(); });
    if (ids.empty())
        texts().erase(module_);
}

std::optional<std::string> findString(HMODULE module, UINT id) {
    std::lock_guard lock(textsMutex());
    const auto& all = texts();
    const auto ids = all.find(module);
    if (ids == all.end())
        return std::nullopt;
    const auto text = ids->second.find(id);
    if (text == ids->second.end())
        return std::nullopt;
    return text->second.ansi;
}

std::string loadString(UINT id) {
    return findString(moduleOf(__builtin_return_address(0)), id).value_or(std::string());
}

} // namespace corvane
