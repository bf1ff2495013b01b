/*
 * Loads a BMP through the editor's own reader and keeps its rows, size and row stride.
 */
#include "corvane/signature_corpus/corpus_image.h"

#include "corvane/bitmap/bmp_file.h"
#include "corvane/bitmap/mono_dib_trace.h"

#include <stdexcept>

namespace corvane::corpus {

CorpusImage::CorpusImage(const std::filesystem::path& bmp) {
    CMonoDib image;
    if (LoadBmpFile(bmp, image) != BmpStatus::Ok)
        throw std::runtime_error("the editor refuses the image " + bmp.string());
    const TraceBitmap read = TraceBitmapOf(image);
    // Copied into the object's own storage, because the loaded image ends with this constructor.
    rows_.assign(read.bits.begin(), read.bits.end());
    width_ = read.width;
    height_ = read.height;
    rowBytes_ = read.rowBytes;
}

} // namespace corvane::corpus
