#include "test_pictures.h"

#include <algorithm>
#include <random>
#include <span>
#include <stdexcept>

namespace corvane::testing {
namespace {

void Put16(std::vector<BYTE>& out, unsigned value) {
    out.push_back(BYTE(value));
    out.push_back(BYTE(value >> 8));
}

void Put32(std::vector<BYTE>& out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

std::vector<BYTE> BmpBytes(const Picture& picture) {
    const int height = int(picture.size());
    const int width = height ? int(picture[0].size()) : 0;
    const int rowBytes = CMonoDib::GetRowBytes(width);
    const unsigned imageSize = unsigned(rowBytes * height);
    std::vector<BYTE> out;
    Put16(out, 0x4D42);
    Put32(out, 62 + imageSize);
    Put32(out, 0);
    Put32(out, 62);
    Put32(out, 40);
    Put32(out, unsigned(width));
    Put32(out, unsigned(height));
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, 0);
    Put32(out, imageSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0x00000000);
    Put32(out, 0x00FFFFFF);
    for (int y = height - 1; y >= 0; --y) {
        std::vector<BYTE> row(std::size_t(rowBytes), 0xFF);
        for (int x = 0; x < width; ++x)
            if (picture[std::size_t(y)][std::size_t(x)] == '#')
                row[std::size_t(x / 8)] &= BYTE(~(0x80 >> (x % 8)));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

CMonoDib ImageFrom(const Picture& picture) {
    CMonoDib image;
    const auto bytes = BmpBytes(picture);
    if (image.ReadBmp(std::span<const BYTE>(bytes)) != BmpStatus::Ok)
        throw std::runtime_error("test picture was refused as a BMP file");
    return image;
}

Picture RandomPicture(unsigned seed, int width, int height, int percent) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> roll(0, 99);
    Picture picture(std::size_t(height), std::string(std::size_t(width), '.'));
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x)
            if (roll(random) < percent)
                picture[std::size_t(y)][std::size_t(x)] = '#';
    return picture;
}

Picture FillOutlines(const CTracedOutlineSet& set, int width, int height) {
    Picture picture(std::size_t(height), std::string(std::size_t(width), '.'));
    for (int y = 0; y < height; ++y) {
        std::vector<int> crossings;
        for (INT_PTR i = 0; i < set.GetCount(); ++i) {
            const COutlineRunArray& runs = set.GetOutline(i)->GetRuns();
            for (SHORT r = 0; r < runs.GetSize(); ++r) {
                const OutlineRun& run = runs[r];
                if (run.x0 == run.x1 && std::min(run.y0, run.y1) <= y && y < std::max(run.y0, run.y1))
                    crossings.push_back(run.x0);
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t c = 0; c + 1 < crossings.size(); c += 2)
            for (int x = crossings[c]; x < crossings[c + 1]; ++x)
                picture[std::size_t(y)][std::size_t(x)] = '#';
    }
    return picture;
}

} // namespace corvane::testing
