// The whole RTF reading on untrusted data. The first byte chooses the sign policy (0: none; otherwise two
// bits per tag for Foot, Header, Doc and Footer: mode '0', '1', '2' or the tag left out); the rest is the
// RTF as a container hands it over.
#include "corvane/rtf/rtf_scanner.h"

#include <cstdlib>
#include <string>

namespace {

std::string policyFor(BYTE selector) {
    static constexpr const char* kTags[] = {"Foot:", "Header:", "Doc:", "Footer:"};
    std::string policy;
    for (int i = 0; i < 4; ++i) {
        const int mode = (selector >> (2 * i)) & 3;
        if (mode != 3)
            policy += std::string(kTags[i]) + static_cast<char>('0' + mode) + ";";
    }
    return policy;
}

constexpr corvane::ControlClassId kClassId = {0x2a, 0x5b, 0x1d, 0x4e, 0x3f, 0x8c, 0x70, 0x4a,
                                              0x9e, 0x61, 0x2b, 0x7d, 0x0c, 0x9f, 0x1a, 0x35};

constexpr size_t kMaxCharactersPerByte = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::span<const BYTE> rtf(data + 1, size - 1);
    const std::string policy = policyFor(data[0]);
    std::u16string text;
    int objectCount = -1;
    corvane::ParseRtfDocumentParts(text, rtf, objectCount, kClassId,
                                   data[0] == 0 ? std::nullopt : std::optional<std::string_view>(policy));
    if (objectCount < 0)
        std::abort();
    // Marks take a few characters more than the words that make them, never many times more: the text stays
    // within a small multiple of the RTF.
    if (const std::optional<std::u16string> plain = corvane::ConvertRtfToPlainText(rtf);
        plain && plain->size() > kMaxCharactersPerByte * rtf.size() + 2)
        std::abort();
    return 0;
}
