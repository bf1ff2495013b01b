// Test images: BMP files built field by field, pictures drawn as text, and a Python runner for PIL.
#pragma once

#include "corvane/bitmap/mono_dib.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// One text row per image row: '#' is ink, anything else background.
using Picture = std::vector<std::string>;

// The fields of a one-bit BMP file, each settable to a wrong value.
struct BmpSpec {
    WORD magic = 0x4D42;
    DWORD headerSize = 40;
    LONG width = 8;
    LONG height = 4;
    WORD bitCount = 1;
    DWORD compression = 0;
    DWORD colorsUsed = 0;
    DWORD colors[2] = {0x00000000, 0x00FFFFFF};
    std::size_t gap = 0;            // bytes between colour table and pixel rows
    std::optional<DWORD> offBits;   // replaces the offset that the gap gives
    std::optional<Picture> picture; // else every pixel background; no rows at all past 4096 pixels
    std::size_t cutFromEnd = 0;     // bytes dropped from the finished file
};

std::vector<BYTE> MakeBmp(const BmpSpec& spec);
CMonoDib ImageFrom(const Picture& picture);
Picture PictureOf(const CMonoDib& image);
// A width × height image, all background, colour table (black, white).
CMonoDib BlankImage(int width, int height);
std::vector<BYTE> BmpBytesOf(CMonoDib& image);

// Runs /usr/bin/python3 with `script` and `args`; the exit code and what it printed.
struct PythonRun {
    int exitCode = -1;
    std::string output;
};
PythonRun RunPython(const std::string& script, const std::vector<std::string>& args);

} // namespace corvane::testing
