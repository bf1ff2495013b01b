#include "corvane/rtf/rtf_scanner.h"
#include "rtf_reader.h"

namespace corvane {

std::optional<std::u16string> ConvertRtfToPlainText(std::span<const BYTE> rtf) {
    rtf::RtfReader reader;
    if (reader.read(rtf) != rtf::ReadError::None)
        return std::nullopt;
    // The text travels on as a NUL-terminated string: a NUL written into it (an escaped \'00, binary data)
    // would end it there and leave the rest of the document outside the signature, so NULs are left out.
    std::u16string text = reader.takeText();
    std::erase(text, u'\0');
    return text;
}

} // namespace corvane
