// One scanner opened through SANE and set up for signatures: black and white at 300 dpi where the
// backend offers them, and each scan read as one frame.
#pragma once

#include "corvane/base/types.h"
#include "sane_library.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::twain {

class SaneSource {
public:
    // The device opened and its options set; null when SANE cannot open it.
    static std::unique_ptr<SaneSource> Open(const SaneLibrary& sane, const std::string& device);
    ~SaneSource();
    SaneSource(const SaneSource&) = delete;
    SaneSource& operator=(const SaneSource&) = delete;

    // One scan as a packed 1-bit DIB; nothing when the backend fails or its frame does not add up.
    std::optional<std::vector<BYTE>> ScanFrame();

private:
    SaneSource(const SaneLibrary& sane, SANE_Handle handle) : m_sane(sane), m_handle(handle) {}
    // Lineart; else Gray at depth 1; else Gray at depth 8, made black and white when it is read.
    void ChooseBlackAndWhite();
    void ChooseResolution();
    // The index and descriptor of the active option `name`; -1 when the backend has none.
    int FindOption(const char* name, const SANE_Option_Descriptor** descriptor) const;
    bool SetOption(int index, void* value);
    int ReadResolution() const;

    const SaneLibrary& m_sane;
    SANE_Handle m_handle;
};

} // namespace corvane::twain
