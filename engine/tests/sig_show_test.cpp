// The inkmark's drawing: its record along every path, older and damaged records, and the fitted drawing
// against golden images, with the reduction of large outlines and the one-time warning.
#include "corvane/com/memory.h"
#include "corvane/com/storage.h"
#include "corvane/engine/sig_show.h"
#include "corvane/engine/string_ids.h"
#include "corvane/mfc/mem_file.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/dc.h"
#include "record_bytes.h"
#include "service_modules.h"

#include <QImage>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace corvane::engine;
using namespace corvane::engine::testing;
using corvane::testing::ScriptedRunner;

namespace {

using Words = std::vector<WORD>;

constexpr char kTooManyPoints[] =
    "Inkmark is made of too many points, problems could appear while showing or printing.";
constexpr char kSerializeError[] = "Problem reading or writing Inkmark data./n Please contact your system "
                                   "manager.\n  ( Serialize Inkmark Error) ";

// A shape of its contours, each a list of points.
CSigShow MakeShape(const std::vector<std::vector<POINT>>& contours, SHORT width, SHORT height) {
    Words points, counts;
    for (const auto& contour : contours) {
        counts.push_back(WORD(contour.size()));
        for (const POINT& p : contour) {
            points.push_back(WORD(SHORT(p.x)));
            points.push_back(WORD(SHORT(p.y)));
        }
    }
    CSigShow shape;
    shape.SetPoints(points, counts, DWORD(contours.size()), width, height);
    return shape;
}

// A frame with a hole (drawn by the alternate rule) and a triangle beside it, in a 200 x 100 box.
CSigShow FrameAndTriangle() {
    return MakeShape({{{0, 0}, {120, 0}, {120, 90}, {0, 90}},
                      {{30, 20}, {90, 20}, {90, 70}, {30, 70}},
                      {{140, 90}, {170, 10}, {199, 90}}},
                     200, 100);
}

// `count` regular polygons of `sides` corners in rows, in a 1000 x 500 box.
CSigShow ManyPolygons(int count, int sides) {
    std::vector<std::vector<POINT>> contours;
    for (int k = 0; k < count; ++k) {
        const double cx = 50 + (k % 10) * 100, cy = 50 + (k / 10) * 100;
        std::vector<POINT> contour;
        for (int i = 0; i < sides; ++i) {
            const double angle = 2 * M_PI * i / sides;
            contour.push_back(
                {LONG(std::lround(cx + 40 * std::cos(angle))), LONG(std::lround(cy + 40 * std::sin(angle)))});
        }
        contours.push_back(contour);
    }
    return MakeShape(contours, 1000, 500);
}

QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage Drawn(CSigShow& shape, int width, int height, RECT rect) {
    QImage image = Blank(width, height);
    CDC dc(&image);
    shape.Draw(&dc, rect);
    return image;
}

int BlackPixels(const QImage& image) {
    int black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            black += image.pixel(x, y) == qRgb(0, 0, 0);
    return black;
}

// Compares with the golden image. A missing one fails; with CORVANE_GOLDEN_OUT naming a folder, the
// drawing is left there for review.
void ExpectGolden(const QImage& image, const char* name) {
    const std::string golden = std::string(CORVANE_GOLDEN_DIR) + "/" + name;
    QImage expected(QString::fromStdString(golden));
    if (expected.isNull()) {
        if (const char* out = std::getenv("CORVANE_GOLDEN_OUT"))
            image.save(QString::fromStdString(std::string(out) + "/" + name));
        FAIL() << "no golden image " << golden;
    }
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32))
        << name;
}

class SigShowDrawing : public ::testing::Test {
protected:
    ScriptedRunner runner;
    void TearDown() override { EXPECT_TRUE(runner.Done()); }
};

} // namespace

TEST_F(SigShowDrawing, FittedIntoRectanglesOfTwoSizes) {
    CSigShow shape = FrameAndTriangle();
    ExpectGolden(Drawn(shape, 160, 120, {0, 0, 160, 120}), "sig_show_frame_160x120.png");
    ExpectGolden(Drawn(shape, 64, 48, {8, 4, 56, 44}), "sig_show_frame_64x48.png");
}

TEST_F(SigShowDrawing, LargeOutlinesAreDrawnWithFewerPoints) {
    // 40 contours of 99 points: every point kept by the first pass (3960, too many), so the second pass
    // draws every ninth point.
    CSigShow shape = ManyPolygons(40, 99);
    const QImage reduced = Drawn(shape, 400, 200, {0, 0, 400, 200});
    ExpectGolden(reduced, "sig_show_reduced_400x200.png");
    ExpectGolden(Drawn(shape, 100, 50, {0, 0, 100, 50}), "sig_show_reduced_100x50.png");
    // 30 such contours (2970 points) are drawn whole, which differs from the reduced drawing.
    CSigShow fewer = ManyPolygons(30, 99);
    const QImage whole = Drawn(fewer, 400, 200, {0, 0, 400, 200});
    EXPECT_GT(BlackPixels(whole), 0);
    EXPECT_NE(whole.copy(0, 0, 400, 80), reduced.copy(0, 0, 400, 80));
}

TEST_F(SigShowDrawing, TooManyPointsWarnOncePerShape) {
    // Contours of five points keep every point in both passes: 613 of them keep 3065.
    CSigShow shape = ManyPolygons(613, 5);
    runner.ExpectMessageBox(kTooManyPoints);
    EXPECT_EQ(BlackPixels(Drawn(shape, 200, 100, {0, 0, 200, 100})), 0);
    EXPECT_EQ(BlackPixels(Drawn(shape, 200, 100, {0, 0, 200, 100})), 0); // no second warning

    // A copy and an assigned shape warn once of their own, unless the shape assigned to had warned.
    CSigShow copy(shape);
    runner.ExpectMessageBox(kTooManyPoints);
    Drawn(copy, 50, 50, {0, 0, 50, 50});
    Drawn(copy, 50, 50, {0, 0, 50, 50});
    CSigShow assigned = FrameAndTriangle();
    runner.ExpectMessageBox(kTooManyPoints);
    assigned = shape;
    Drawn(assigned, 50, 50, {0, 0, 50, 50});
    shape = FrameAndTriangle();
    shape = assigned;
    Drawn(shape, 50, 50, {0, 0, 50, 50});

    // One point fewer is drawn by the first pass.
    CSigShow drawable = ManyPolygons(612, 5);
    Words points = drawable.GetPoints(), counts = drawable.GetContourCounts();
    points.insert(points.end(), {900, 400, 950, 400, 950, 450, 900, 450});
    counts.push_back(4);
    drawable.SetPoints(points, counts, 613, 1000, 500);
    EXPECT_GT(BlackPixels(Drawn(drawable, 200, 100, {0, 0, 200, 100})), 0);
}

TEST_F(SigShowDrawing, NothingToFitIntoDrawsNothing) {
    CSigShow shape = FrameAndTriangle();
    for (const RECT rect : {RECT{10, 10, 10, 90}, RECT{10, 10, 90, 10}, RECT{0, 0, 0, 0}})
        EXPECT_EQ(BlackPixels(Drawn(shape, 100, 100, rect)), 0);
    for (const auto& [width, height] : {std::pair<SHORT, SHORT>{0, 100}, {200, 0}, {0, 0}, {-5, 100}}) {
        CSigShow flat = FrameAndTriangle();
        Words points = flat.GetPoints(), counts = flat.GetContourCounts();
        flat.SetPoints(points, counts, 3, width, height);
        EXPECT_EQ(BlackPixels(Drawn(flat, 100, 100, {0, 0, 100, 100})), 0);
    }
    // A huge rectangle for a tiny box keeps every coordinate within range.
    CSigShow tiny = MakeShape({{{0, 0}, {1, 0}, {1, 1}}}, 1, 1);
    Drawn(tiny, 10, 10, {0, 0, 2000000000, 2000000000});
}

// Stored counts are signed: 0xFFFF and 0x8000 and above are below one and take the smallest step, without
// any invalid arithmetic (a root of a negative number turned into an integer) on the way.
TEST_F(SigShowDrawing, CountsBeyondThePointsStopAtTheLastPoint) {
    Words points = {0, 0, 100, 0, 100, 100};
    Words counts = {3, 0x8000, 30000, 0xFFFF, 0x8001};
    CSigShow shape;
    shape.SetPoints(points, counts, 5, 100, 100);
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(counts.empty());
    std::feclearexcept(FE_ALL_EXCEPT);
    const QImage image = Drawn(shape, 100, 100, {0, 0, 100, 100});
    EXPECT_FALSE(std::fetestexcept(FE_INVALID));
    EXPECT_GT(BlackPixels(image), 0);
}

class SigShowRecord : public ComTest {
protected:
    ScriptedRunner runner;
    void TearDown() override {
        EXPECT_TRUE(runner.Done());
        ComTest::TearDown();
    }
};

TEST_F(SigShowRecord, RecordIsWrittenByteForByteAndReadBack) {
    CSecurityContext context;
    Words points = {1, 2, 0xFFFF, 4};
    Words counts = {2};
    CSigShow shape;
    shape.SetErrorHolder(&context);
    shape.SetPoints(points, counts, 1, 300, -2);
    shape.SetShowOption(7);
    const Bytes golden = Concat({{0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'C', 'S', 'i', 'g', 'S', 'h', 'o', 'w'},
                                 {0x01, 0x00, 0x02, 0x00},
                                 {0x04, 0x00, 0x01, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0x04, 0x00},
                                 {0x01, 0x00, 0x00, 0x00, 0x2C, 0x01, 0xFE, 0xFF},
                                 {0x07, 0x00, 0x00, 0x00}});
    EXPECT_EQ(Store(shape), golden);

    CSigShow read;
    read.SetErrorHolder(&context);
    Load(read, golden);
    EXPECT_EQ(context.GetError(), 0);
    EXPECT_EQ(read.GetPoints(), shape.GetPoints());
    EXPECT_EQ(read.GetContourCounts(), shape.GetContourCounts());
    EXPECT_EQ(read.GetContourCount(), 1u);
    EXPECT_EQ(read.GetWidth(), 300);
    EXPECT_EQ(read.GetHeight(), -2);
    EXPECT_EQ(read.GetShowOption(), 7u);

    // Written before the display option existed (or with a cut one): option 0, no error.
    for (const size_t cut : {4u, 2u}) {
        read.SetShowOption(9);
        Load(read, Bytes(golden.begin(), golden.end() - long(cut)));
        EXPECT_EQ(context.GetError(), 0);
        EXPECT_EQ(read.GetShowOption(), 0u);
    }
}

TEST_F(SigShowRecord, DamagedRecordsGiveTheirErrors) {
    CSecurityContext context;
    CSigShow shape = FrameAndTriangle();
    shape.SetErrorHolder(&context);
    const Bytes stored = Store(shape);

    CSigShow read;
    read.SetErrorHolder(&context);
    Load(read, Bytes(stored.begin(), stored.begin() + 24)); // cut inside the points
    EXPECT_EQ(context.GetError(), int(ids::kSerializeInkmarkError));
    // The shape changes only when all of it was read.
    EXPECT_TRUE(read.GetContourCounts().empty());
    EXPECT_TRUE(read.GetPoints().empty());

    // A count that cannot be there is refused before anything is allocated.
    Bytes huge(stored.begin(), stored.begin() + 14);
    huge.insert(huge.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    Load(read, huge);
    EXPECT_EQ(context.GetError(), int(ids::kSerializeInkmarkError));

    Bytes otherClass = stored;
    otherClass[6] = 'X';
    Load(read, otherClass);
    EXPECT_EQ(context.GetError(), int(ids::kInvalidClassName));

    // Without a holder the failure is shown, with the archive's own text behind the message.
    CSigShow alone;
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& box) {
        EXPECT_EQ(box.text.rfind(kSerializeError, 0), 0u) << box.text;
        EXPECT_GT(box.text.size(), std::strlen(kSerializeError));
        return IDOK;
    });
    Load(alone, Bytes(stored.begin(), stored.begin() + 20));
}

TEST_F(SigShowRecord, EveryPathCarriesTheSameRecord) {
    CSecurityContext context;
    CSigShow shape = FrameAndTriangle();
    shape.SetErrorHolder(&context);
    shape.SetShowOption(1);
    const Bytes golden = Store(shape);
    auto expectSame = [&](const CSigShow& read) {
        EXPECT_EQ(read.GetPoints(), shape.GetPoints());
        EXPECT_EQ(read.GetContourCounts(), shape.GetContourCounts());
        EXPECT_EQ(read.GetShowOption(), 1u);
    };

    std::vector<RAW_SIGNDATA> records(1);
    DWORD index = 0;
    ASSERT_EQ(shape.SerializeToBlob(records.data(), &index, 1, FALSE), S_OK);
    EXPECT_EQ(Bytes(records[0].lpData, records[0].lpData + records[0].dwSize), golden);
    EXPECT_EQ(shape.SerializeToBlob(records.data(), &index, 1, FALSE), E_OUTOFMEMORY);
    EXPECT_EQ(context.GetError(), int(ids::kInvalidClassName));
    CSigShow fromSlot;
    fromSlot.SetErrorHolder(&context);
    index = 0;
    ASSERT_EQ(fromSlot.SerializeToBlob(records.data(), &index, 1, TRUE), S_OK);
    expectSame(fromSlot);
    CoTaskMemFree(records[0].lpData);

    corvane::ComPtr<IStorage> storage;
    ASSERT_EQ(
        StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
        S_OK);
    ASSERT_TRUE(shape.SerializeToStorage(storage.get(), FALSE));
    corvane::ComPtr<IStream> stream;
    EXPECT_EQ(storage->OpenStream(u"Signature show data", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                  stream.put()),
              S_OK);
    stream = {};
    CSigShow fromStream;
    fromStream.SetErrorHolder(&context);
    ASSERT_TRUE(fromStream.SerializeToStorage(storage.get(), TRUE));
    expectSame(fromStream);

    const std::string path = std::filesystem::temp_directory_path() / "preview.shw";
    ASSERT_TRUE(shape.SaveToFile(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), golden);
    CSigShow fromFile;
    fromFile.SetErrorHolder(&context);
    ASSERT_TRUE(fromFile.LoadFromFile(path.c_str()));
    expectSame(fromFile);
}

TEST_F(SigShowRecord, FilesThatCannotBeOpenedAreReported) {
    CSigShow shape = FrameAndTriangle();
    const std::string missing = (std::filesystem::temp_directory_path() / "absent.shw").string();
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& box) {
        EXPECT_EQ(box.text.rfind("Can't open file for Inkmark preview!\nPlease contact your system "
                                 "administrator.\nError :",
                                 0),
                  0u)
            << box.text;
        return IDOK;
    });
    EXPECT_FALSE(shape.LoadFromFile(missing.c_str()));
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& box) {
        EXPECT_EQ(box.text.rfind(
                      "Can't save Inkmark preview!\nPlease contact your system administrator.\nError :", 0),
                  0u)
            << box.text;
        return IDOK;
    });
    EXPECT_FALSE(shape.SaveToFile("/nonexistent-folder/preview.shw"));

    // A file that opens but holds no shape: the error is the holder's, the result still 1.
    CSecurityContext context;
    shape.SetErrorHolder(&context);
    std::ofstream(missing, std::ios::binary) << "junk";
    EXPECT_TRUE(shape.LoadFromFile(missing.c_str()));
    EXPECT_EQ(context.GetError(), int(ids::kInvalidClassName));
}
