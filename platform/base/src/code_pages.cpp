#include "corvane/base/code_pages.h"

#include "corvane/base/text.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace corvane {

namespace {

constexpr unsigned kWindows1252 = 1252;
constexpr unsigned kMacRoman = 10000;
constexpr char32_t kUndefined = 0;

// One code page read through glibc's converters once: each single byte, and each pair a lead byte begins.
class CodePageTable {
public:
    // Nothing when the system has no converter for the code page.
    static std::unique_ptr<CodePageTable> load(unsigned codePage) {
        const std::string name = codePage == kMacRoman ? "MACINTOSH" : "CP" + std::to_string(codePage);
        const iconv_t converter = iconv_open("UTF-32LE", name.c_str());
        if (converter == reinterpret_cast<iconv_t>(-1))
            return nullptr;
        auto table = std::make_unique<CodePageTable>();
        for (int lead = 0; lead < 256; ++lead) {
            const char single[1] = {char(lead)};
            bool incomplete = false;
            table->singles_[size_t(lead)] = convert(converter, {single, 1}, incomplete);
            if (!incomplete)
                continue;
            auto& pairs = table->pairs_[size_t(lead)];
            pairs = std::make_unique<std::array<char32_t, 256>>();
            for (int trail = 0; trail < 256; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                (*pairs)[size_t(trail)] = convert(converter, {pair, 2}, incomplete);
            }
        }
        iconv_close(converter);
        return table;
    }

    void decode(std::string_view bytes, std::u16string& out) const {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            char32_t c = singles_[byte];
            if (const auto& pairs = pairs_[byte]; pairs && i + 1 < bytes.size()) {
                if (const char32_t pair = (*pairs)[static_cast<unsigned char>(bytes[i + 1])];
                    pair != kUndefined) {
                    c = pair;
                    ++i;
                }
            }
            appendUtf16(out, c == kUndefined ? char32_t(byte) : c);
        }
    }

private:
    // The one character `bytes` make, or kUndefined; `incomplete` tells whether they begin a longer sequence.
    static char32_t convert(iconv_t converter, std::string_view bytes, bool& incomplete) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char32_t out[2] = {};
        char* outAt = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        const bool failed = iconv(converter, &in, &inLeft, &outAt, &outLeft) == size_t(-1);
        incomplete = failed && errno == EINVAL;
        // A converter may hold a character back to compose it with what follows: flush it.
        if (failed || iconv(converter, nullptr, nullptr, &outAt, &outLeft) == size_t(-1))
            return kUndefined;
        // One character, or none: NUL reads as kUndefined, which stands for the NUL byte's own value anyway.
        return outLeft == sizeof out - sizeof(char32_t) ? le32(out[0]) : kUndefined;
    }
    static char32_t le32(char32_t raw) {
        const auto* b = reinterpret_cast<const unsigned char*>(&raw);
        return char32_t(b[0]) | char32_t(b[1]) << 8 | char32_t(b[2]) << 16 | char32_t(b[3]) << 24;
    }

    std::array<char32_t, 256> singles_{};
    std::array<std::unique_ptr<std::array<char32_t, 256>>, 256> pairs_;
};

// Tables are made on first use and kept for the process; a code page without a converter keeps no table.
const CodePageTable* tableFor(unsigned codePage) {
    static std::mutex mutex;
    static std::unordered_map<unsigned, std::unique_ptr<CodePageTable>> tables;
    const std::lock_guard lock(mutex);
    auto found = tables.find(codePage);
    if (found == tables.end())
        found = tables.emplace(codePage, CodePageTable::load(codePage)).first;
    return found->second.get();
}

} // namespace

std::u16string codePageToWide(std::string_view bytes, unsigned codePage) {
    const CodePageTable* table = codePage == kWindows1252 ? nullptr : tableFor(codePage);
    if (!table)
        return ansiToWide(bytes);
    std::u16string wide;
    wide.reserve(bytes.size());
    table->decode(bytes, wide);
    return wide;
}

} // namespace corvane
