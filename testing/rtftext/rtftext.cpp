// rtftext --signed FILE: prints, in UTF-8, exactly the text the control hands the engine to sign or verify
// for an RTF document (no sign policy): characters the RTF holds only as \uN are themselves, and so are the
// marks a reader sees (quotes, dashes, non-breaking characters, a cell's end as a tab, a row's end and a
// line or page break as a line feed, a link's target after its shown text); what a reader reads otherwise
// than plainly is in the scanner's marks (SO, a name, SI: hidden, struck, raised text, headers, notes,
// fields). Nothing is added, not even a final line break, so the output can be compared byte for byte; like
// the control, the reading stops at the first NUL, where a container's block of RTF ends. Exit codes: 0
// done, 1 not well-formed RTF, 2 a wrong command line or a file that cannot be read.
#include "corvane/base/files.h"
#include "corvane/base/text.h"
#include "corvane/rtf/rtf_scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// The largest document read: as large as the largest page the control signs. A folder, a device or a
// larger file is refused before it is read.
constexpr size_t kLargestDocument = 64u << 20;

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--signed") != 0) {
        std::fprintf(stderr, "usage: rtftext --signed FILE\n");
        return 2;
    }
    const char* path = argv[2];
    std::string why;
    const std::optional<std::string> read = corvane::readRegularFile(path, kLargestDocument, why);
    if (!read) {
        std::fprintf(stderr, "rtftext: cannot read %s: %s\n", path, why.c_str());
        return 2;
    }
    std::vector<BYTE> rtf(read->begin(), std::find(read->begin(), read->end(), '\0'));
    std::u16string text;
    int objectCount = 0;
    if (!corvane::ParseRtfDocumentParts(text, rtf, objectCount, corvane::ControlClassId{}, std::nullopt)) {
        std::fprintf(stderr, "rtftext: %s is not well-formed RTF\n", path);
        return 1;
    }
    const std::string utf8 = corvane::wideToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return 0;
}
