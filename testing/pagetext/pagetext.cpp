// pagetext --signed PAGE: prints, in UTF-8, exactly the text the control hands the engine to sign or verify
// for the HTML page PAGE it sits in: the page's bytes as code page characters, with only the values of the
// <param> elements a browser makes children of the control's object element left out. Nothing is added, not
// even a final line break, so the output can be compared byte for byte. A page the control refuses (one
// holding a NUL, or larger than 64 MB) prints nothing and exits 1, as an RTF file that gives no text does in
// `rtftext`.
#include "corvane/base/text.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/page/page_text.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--signed") != 0) {
        std::fprintf(stderr, "usage: pagetext --signed PAGE\n");
        return 2;
    }
    const char* path = argv[2];
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const auto length = std::filesystem::file_size(path, error);
    if (!in || error) {
        std::fprintf(stderr, "pagetext: cannot open %s\n", path);
        return 2;
    }
    // Checked before the page is read, as the control checks it.
    if (const auto refusal = corvane::PageLengthRefusal(length)) {
        std::fprintf(stderr, "pagetext: %s: %s\n", path, refusal->c_str());
        return 1;
    }
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (const auto refusal = corvane::PageRefusal(page)) {
        std::fprintf(stderr, "pagetext: %s: %s\n", path, refusal->c_str());
        return 1;
    }
    const std::string utf8 = corvane::wideToUtf8(corvane::SignedPageText(page, CLSID_Vexel));
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return 0;
}
