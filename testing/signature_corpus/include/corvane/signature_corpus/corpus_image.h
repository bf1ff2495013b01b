// A corpus image read from its BMP file as the editor reads it, its rows kept in the layout the tracer
// reads, for code that must not reach into the editor's own image class.
#pragma once

#include "corvane/outline/trace_bitmap.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace corvane::corpus {

class CorpusImage {
public:
    // Throws std::runtime_error when the editor would refuse the file.
    explicit CorpusImage(const std::filesystem::path& bmp);

    int Width() const { return width_; }
    int Height() const { return height_; }
    TraceBitmap Bitmap() const { return TraceBitmap{rows_, width_, height_, rowBytes_}; }

private:
    std::vector<uint8_t> rows_;
    int width_ = 0;
    int height_ = 0;
    std::size_t rowBytes_ = 0;
};

} // namespace corvane::corpus
