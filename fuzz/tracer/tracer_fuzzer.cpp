// Arbitrary small bitmaps through the tracer, the point symbol and the curve fitter. Input: width - 1 and
// height - 1 (each modulo 64), then the pixel rows top-down, one bit a pixel (1 is ink), padded with
// background. Every outline must close, every fitted contour must be finite and end where it began.
#include "corvane/outline/traced_outline.h"
#include "corvane/signature_corpus/corpus.h"

#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

void Put(std::vector<BYTE>& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(BYTE(value >> (8 * i)));
}

CMonoDib ImageFrom(const uint8_t* data, size_t size) {
    const int width = size > 0 ? data[0] % 64 + 1 : 1;
    const int height = size > 1 ? data[1] % 64 + 1 : 1;
    const int rowBytes = CMonoDib::GetRowBytes(width);
    std::vector<BYTE> file;
    Put(file, 0x4D42, 2);
    Put(file, unsigned(62 + rowBytes * height), 4);
    Put(file, 0, 4);
    Put(file, 62, 4);
    for (const unsigned field : {40u, unsigned(width), unsigned(height)})
        Put(file, field, 4);
    Put(file, 1, 2);
    Put(file, 1, 2);
    for (const unsigned field : {0u, unsigned(rowBytes * height), 2835u, 2835u, 0u, 0u, 0x000000u, 0xFFFFFFu})
        Put(file, field, 4);
    const std::size_t pixels = size > 2 ? size - 2 : 0;
    for (int y = height - 1; y >= 0; --y) {
        std::vector<BYTE> row(std::size_t(rowBytes), 0xFF);
        for (int x = 0; x < width; ++x) {
            const std::size_t bit = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (bit / 8 < pixels && (data[2 + bit / 8] >> (bit % 8)) & 1)
                row[std::size_t(x / 8)] &= BYTE(~(0x80 >> (x % 8)));
        }
        file.insert(file.end(), row.begin(), row.end());
    }
    CMonoDib image;
    if (image.ReadBmp(file) != corvane::BmpStatus::Ok)
        std::abort();
    return image;
}

bool Finite(const FitPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CMonoDib image = ImageFrom(data, size);
    const corvane::corpus::OurVectors result = corvane::corpus::TraceAndFit(image);
    if (result.traceResult != kTraceOk && result.traceResult != kTraceEmpty)
        std::abort();
    for (const corvane::corpus::Contour& contour : result.image.contours) {
        if (contour.empty())
            std::abort();
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const corvane::corpus::Cubic& c = contour[i];
            const FitPoint& next = contour[(i + 1) % contour.size()].p0;
            if (!Finite(c.p0) || !Finite(c.p1) || !Finite(c.p2) || !Finite(c.p3) ||
                std::fabs(c.p3.x - next.x) > 1e-6 || std::fabs(c.p3.y - next.y) > 1e-6)
                std::abort();
        }
    }
    return 0;
}
