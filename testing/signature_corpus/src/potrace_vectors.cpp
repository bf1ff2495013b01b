// potrace as the reference vectoriser: run it on the BMP file and read its SVG paths back.
#include "corvane/signature_corpus/corpus.h"
#include "process_run.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvane::corpus {
namespace {

// The number following `name(` in `text`, and the one after it.
bool ReadPair(const std::string& text, const std::string& name, double& a, double& b) {
    // Only the first match in the text counts. When there is none, a and b keep the caller's
    // defaults.
    const std::size_t at = text.find(name + "(");
    if (at == std::string::npos)
        return false;
    const char* p = text.c_str() + at + name.size() + 1;
    char* end = nullptr;
    a = std::strtod(p, &end);
    // strtod skips blanks but stops at a comma, so the separator is stepped over by hand.
    while (*end == ',' || *end == ' ')
        ++end;
    b = std::strtod(end, nullptr);
    return true;
}

// Reads the path data of an SVG path element: M, L, C and Z, absolute or relative, with implicit repeats.
void ReadPathData(const std::string& data, double tx, double ty, double sx, double sy, VectorImage& image) {
    // Scales first, then translates. With ty 48 and sy -0.1, a y of 100 becomes 48 - 10 = 38; a
    // negative sy turns the picture upside down.
    const auto toPixels = [&](double x, double y) { return FitPoint{tx + sx * x, ty + sy * y}; };
    const char* p = data.c_str();
    char command = 0;
    double cx = 0, cy = 0, startX = 0, startY = 0;
    // Each call moves p past one number. The calls below therefore stand in separate declarators,
    // which run left to right; as arguments of one call their order would not be fixed.
    const auto number = [&p]() {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        p = end;
        return value;
    };
    Contour* contour = nullptr;
    while (*p) {
        while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ','))
            ++p;
        if (!*p)
            break;
        // A number in this place leaves the last command in force, which is how implicit repeats
        // work.
        if (std::isalpha(static_cast<unsigned char>(*p)))
            command = *p++;
        const bool relative = std::islower(static_cast<unsigned char>(command));
        // The base is fixed once per command, so in a relative curve both handles and the end
        // point count from the segment's start, not from each other.
        const double ox = relative ? cx : 0, oy = relative ? cy : 0;
        switch (std::toupper(static_cast<unsigned char>(command))) {
        case 'M': {
            cx = ox + number();
            cy = oy + number();
            startX = cx;
            startY = cy;
            image.contours.emplace_back();
            contour = &image.contours.back();
            command = relative ? 'l' : 'L'; // further pairs are lines
            break;
        }
        case 'L': {
            const double x = ox + number(), y = oy + number();
            contour->push_back({toPixels(cx, cy), toPixels(cx, cy), toPixels(x, y), toPixels(x, y)});
            cx = x;
            cy = y;
            break;
        }
        case 'C': {
            const double x1 = ox + number(), y1 = oy + number();
            const double x2 = ox + number(), y2 = oy + number();
            const double x = ox + number(), y = oy + number();
            contour->push_back({toPixels(cx, cy), toPixels(x1, y1), toPixels(x2, y2), toPixels(x, y)});
            cx = x;
            cy = y;
            break;
        }
        // No closing segment is added, because the code that measures contours joins the last
        // point to the first. The current point returns to the start, from which a following
        // relative move counts.
        case 'Z':
            cx = startX;
            cy = startY;
            break;
        default:
            throw std::runtime_error(std::string("unexpected SVG path command ") + command);
        }
    }
}

} // namespace

PotraceVectors RunPotrace(const std::filesystem::path& bmp, const std::filesystem::path& workFolder) {
    // Named after the BMP's stem, so images with the same stem need different work folders.
    const std::filesystem::path svg = workFolder / (bmp.stem().string() + ".potrace.svg");
    PotraceVectors result;
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult run =
        RunProgram({"potrace", "-b", "svg", "-u", "64", "-r", "72", "-o", svg.string(), bmp.string()});
    // Taken before the SVG is read back, so parsing does not count towards potrace's time.
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.exitCode != 0)
        throw std::runtime_error("potrace (Debian package potrace) could not trace " + bmp.string() + ": " +
                                 run.output);
    std::ifstream in(svg);
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    // Identity values, which stand if the SVG has no such transform. The first translate and scale
    // found apply to every path.
    double tx = 0, ty = 0, sx = 1, sy = 1;
    ReadPair(content, "translate", tx, ty);
    ReadPair(content, "scale", sx, sy);
    // The leading space keeps attributes that merely end in d, such as id, from matching. The 4
    // below is the length of this search text.
    for (std::size_t at = content.find(" d=\""); at != std::string::npos;
         at = content.find(" d=\"", at + 1)) {
        const std::size_t end = content.find('"', at + 4);
        ReadPathData(content.substr(at + 4, end - at - 4), tx, ty, sx, sy, result.image);
    }
    return result;
}

} // namespace corvane::corpus
