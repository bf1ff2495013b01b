// Loading a 1-bit image from a BMP file on disk.
#pragma once

#include "corvane/bitmap/mono_dib.h"

#include <filesystem>

namespace corvane {

// CannotOpen when the file cannot be read; otherwise as CMonoDib::ReadBmp.
BmpStatus LoadBmpFile(const std::filesystem::path& path, CMonoDib& image);

} // namespace corvane
