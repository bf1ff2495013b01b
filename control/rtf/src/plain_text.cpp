#include "corvane/rtf/rtf_scanner.h"
#include "rtf_reader.h"

namespace corvane {

std::optional<std::string> ConvertRtfToPlainText(std::span<const BYTE> rtf) {
    rtf::RtfReader reader;
    if (reader.read(rtf) != rtf::ReadError::None)
        return std::nullopt;
    // The text is handed on as a NUL-terminated string, so it ends at the first NUL written.
    std::string text = reader.takeText();
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return text;
}

} // namespace corvane
