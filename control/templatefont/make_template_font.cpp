// Writes the blank template font as a C++ source that holds its bytes: one symbol without outline on the
// space, written by the suite's own TrueType writer with a fixed date so that every build makes the same
// bytes.
#include "corvane/outline/tt_font.h"
#include "corvane/templatefont/template_font.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// 1 January 2000, the font's created and modified date.
constexpr int64_t kFontDate = 946684800;

corvane::FontSource blankSource() {
    corvane::FontSource source;
    source.name = corvane::kTemplateFontFace;
    corvane::SourceSymbol blank;
    blank.charCode = ' ';
    source.symbols.push_back(blank);
    return source;
}

bool writeFont(const std::string& path) {
    TT_font font;
    font.SetClock([] { return kFontDate; });
    if (font.Build(blankSource()) != 0)
        return false;
    TT_file file(path.c_str());
    return file.Error() == 0 && font.Write(file) == 0;
}

bool writeSource(const std::vector<unsigned char>& bytes, const std::string& path) {
    std::ofstream out(path, std::ios::trunc);
    out << "// Made by make-template-font: the blank template font's bytes.\n"
           "#include \"corvane/templatefont/template_font.h\"\n\n"
           "namespace {\nconstexpr BYTE kBytes[] = {";
    for (size_t i = 0; i < bytes.size(); ++i)
        out << (i % 16 ? " " : "\n    ") << unsigned(bytes[i]) << ',';
    out << "\n};\n} // namespace\n\n"
           "std::span<const BYTE> corvane::TemplateFontBytes() {\n    return kBytes;\n}\n";
    return bool(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-template-font OUTPUT.cpp\n");
        return 2;
    }
    const std::string output = argv[1];
    const std::string fontPath = output + ".ttf";
    if (!writeFont(fontPath)) {
        std::fprintf(stderr, "make-template-font: the font could not be written to %s\n", fontPath.c_str());
        return 1;
    }
    std::ifstream in(fontPath, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    in.close();
    std::remove(fontPath.c_str());
    if (bytes.empty() || !writeSource(bytes, output)) {
        std::fprintf(stderr, "make-template-font: %s could not be written\n", output.c_str());
        return 1;
    }
    return 0;
}
