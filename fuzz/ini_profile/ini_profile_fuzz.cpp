// An INI profile of any bytes: listing its sections and keys and reading every value never crashes, and
// every listed name reads back as present, with the text the Windows-style reader gives (when the file
// holds no NUL, which would cut a listed name).
#include "corvane/base/profile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& scratchProfile() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("corvane-fuzz-" + std::to_string(getpid()) + ".ini"))
            .string();
    return path;
}

// The NUL-separated names of a list read through GetPrivateProfileStringA.
std::vector<std::string> names(const std::vector<char>& list, DWORD length) {
    std::vector<std::string> result;
    for (DWORD at = 0; at < length;) {
        std::string name(&list[at]);
        at += DWORD(name.size()) + 1;
        result.push_back(std::move(name));
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& file = scratchProfile();
    const bool namesAreWhole = std::find(data, data + size, '\0') == data + size;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    std::vector<char> sections(size + 2);
    const DWORD sectionLength =
        GetPrivateProfileStringA(nullptr, nullptr, "", sections.data(), DWORD(sections.size()), file.c_str());
    for (const auto& section : names(sections, sectionLength)) {
        std::vector<char> keys(size + 2);
        const DWORD keyLength = GetPrivateProfileStringA(section.c_str(), nullptr, "", keys.data(),
                                                         DWORD(keys.size()), file.c_str());
        for (const auto& key : names(keys, keyLength)) {
            const auto value = corvane::readProfileValue(section.c_str(), key.c_str(), file.c_str());
            if (namesAreWhole && !value)
                std::abort();
            std::vector<char> text(size + 1);
            const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", text.data(),
                                                          DWORD(text.size()), file.c_str());
            if (value && std::string(text.data(), length) != *value)
                std::abort();
            GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, file.c_str());
        }
    }
    return 0;
}
