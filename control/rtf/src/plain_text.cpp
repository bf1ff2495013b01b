#include "corvane/rtf/rtf_scanner.h"
#include "rtf_reader.h"

namespace corvane {

std::optional<std::string> ConvertRtfToPlainText(std::span<const BYTE> rtf) {
    rtf::RtfReader reader;
    if (reader.read(rtf) != rtf::ReadError::None)
        return std::nullopt;
    // The text is handed on as a NUL-terminated string, so it ends at the first NUL written.
    const std::string& text = reader.text();
    return text.substr(0, text.find('\0'));
}

} // namespace corvane
