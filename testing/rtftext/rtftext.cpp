// rtftext FILE: prints the text the control signs for an RTF file (no sign policy), in UTF-8.
#include "corvane/base/text.h"
#include "corvane/rtf/rtf_scanner.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rtftext FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "rtftext: cannot open %s\n", argv[1]);
        return 2;
    }
    const std::vector<BYTE> rtf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string text;
    int objectCount = 0;
    if (!corvane::ParseRtfDocumentParts(text, rtf, objectCount, corvane::ControlClassId{}, std::nullopt)) {
        std::fprintf(stderr, "rtftext: %s is not well-formed RTF\n", argv[1]);
        return 1;
    }
    const std::string utf8 = corvane::ansiToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
