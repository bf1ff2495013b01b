// The inkmark's embedded font: registered from memory, its blank glyph drawn, shared by face between
// objects, removed with its owner, sized by the face-name and height rules, and its record.
#include "corvane/engine/embedded_font.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/mem_file.h"
#include "corvane/testing/test_fonts.h"
#include "corvane/ui/dc.h"

#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Bytes = std::vector<BYTE>;

constexpr char kFace[] = "Corvane Ink Test";

Bytes FaceBytes(const char* family = kFace) {
    const std::vector<uint8_t> bytes = corvane::testing::MakeBlankGlyphFont(family);
    return Bytes(bytes.begin(), bytes.end());
}

// Draws the blank character in `font` at the top-left corner of a white 100 x 100 image.
QImage DrawBlank(CEmbeddedFont& font) {
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(static_cast<CFont*>(&font));
    dc.TextOut(0, 0, " ", 1);
    dc.SelectObject(old);
    return image;
}

bool IsBlack(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(0, 0, 0);
}

// What the temporary folder holds.
std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

TEST(EmbeddedFont, InstalledFaceDrawsItsBlankGlyph) {
    DrawBlank(*std::make_unique<CEmbeddedFont>()); // the application's own runtime files come first
    const std::vector<std::string> before = TempFiles();
    const Bytes bytes = FaceBytes();
    CEmbeddedFont font;
    ASSERT_TRUE(font.LoadFromMemory(DWORD(bytes.size()), bytes.data(), kFace));
    ASSERT_TRUE(font.CreateSquareFont(nullptr, 100, TRUE));
    EXPECT_TRUE(font.IsInstalled());
    EXPECT_FALSE(font.IsShared());

    // The glyph's square covers 10% to 90% of the em across and the ascent's height down from the top:
    // 8.8..79.2 by 0..70.4 pixels at a character height of 88.
    const QImage image = DrawBlank(font);
    EXPECT_TRUE(IsBlack(image, 12, 3));
    EXPECT_TRUE(IsBlack(image, 76, 67));
    EXPECT_FALSE(IsBlack(image, 5, 40));
    EXPECT_FALSE(IsBlack(image, 40, 75));
    // Nothing of the face reaches the disk.
    EXPECT_EQ(TempFiles(), before);

    font.Uninstall();
    EXPECT_FALSE(font.IsInstalled());
    EXPECT_EQ(font.GetSize(), 0u);
    EXPECT_EQ(TempFiles(), before);
}

TEST(EmbeddedFont, SameFaceIsSharedAndRemovedWithItsOwner) {
    const Bytes bytes = FaceBytes();
    CEmbeddedFont owner, sharer;
    ASSERT_TRUE(owner.LoadFromMemory(DWORD(bytes.size()), bytes.data(), kFace));
    ASSERT_TRUE(sharer.LoadFromMemory(DWORD(bytes.size()), bytes.data(), kFace));
    ASSERT_TRUE(owner.Install());
    ASSERT_TRUE(sharer.CreateSquareFont(nullptr, 100, TRUE));
    EXPECT_TRUE(sharer.IsShared());
    EXPECT_FALSE(owner.IsShared());
    EXPECT_TRUE(IsBlack(DrawBlank(sharer), 40, 30));

    // The sharer leaving changes nothing for the owner.
    sharer.Uninstall();
    ASSERT_TRUE(owner.CreateSquareFont(nullptr, 100, TRUE));
    EXPECT_TRUE(IsBlack(DrawBlank(owner), 40, 30));

    // The face is drawn only by the objects that hold it: a font merely naming it draws the blank blank.
    CFont byName;
    LOGFONT description{};
    description.lfHeight = -88;
    std::strcpy(description.lfFaceName, kFace);
    byName.CreateFontIndirect(&description);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(&byName);
    dc.TextOut(0, 0, " ", 1);
    EXPECT_FALSE(IsBlack(image, 40, 30));

    // The last one leaving removes the face, and a new object owns it anew.
    owner.Uninstall();
    CEmbeddedFont next;
    ASSERT_TRUE(next.LoadFromMemory(DWORD(bytes.size()), bytes.data(), kFace));
    ASSERT_TRUE(next.Install());
    EXPECT_FALSE(next.IsShared());
}

TEST(EmbeddedFont, OwnerLeavingFirstTakesTheFaceFromItsSharers) {
    const Bytes bytes = FaceBytes();
    auto owner = std::make_unique<CEmbeddedFont>();
    CEmbeddedFont sharer;
    owner->LoadFromMemory(DWORD(bytes.size()), bytes.data(), kFace);
    sharer.LoadFromMemory(DWORD(bytes.size()), bytes.data(), kFace);
    ASSERT_TRUE(owner->Install());
    ASSERT_TRUE(sharer.Install());
    ASSERT_TRUE(sharer.CreateSquareFont(nullptr, 100, TRUE));
    owner.reset();
    // The sharer still counts itself installed, but its font draws nothing from a face that is gone (and
    // never anything else); only after uninstalling does it register the face anew.
    EXPECT_TRUE(sharer.IsInstalled());
    EXPECT_FALSE(IsBlack(DrawBlank(sharer), 40, 30));
    sharer.LoadFromMemory(DWORD(bytes.size()), bytes.data(), kFace);
    ASSERT_TRUE(sharer.Install());
    EXPECT_FALSE(sharer.IsShared());
}

TEST(EmbeddedFont, FaceNameOfOtherBytesIsNotShared) {
    const Bytes first = FaceBytes();
    Bytes other = FaceBytes("Corvane Ink Other");
    CEmbeddedFont a, b;
    a.LoadFromMemory(DWORD(first.size()), first.data(), kFace);
    b.LoadFromMemory(DWORD(other.size()), other.data(), kFace);
    ASSERT_TRUE(a.Install());
    ASSERT_TRUE(b.Install());
    EXPECT_FALSE(b.IsShared());
    b.Uninstall();
    EXPECT_TRUE(a.IsInstalled());
    ASSERT_TRUE(a.CreateSquareFont(nullptr, 100, TRUE));
    EXPECT_TRUE(IsBlack(DrawBlank(a), 40, 30));
}

// Each object draws from its own bytes alone: a face name that names another object's font, as a document
// could name another document's, never draws that font's glyph. Bytes without a glyph for the blank draw
// nothing, and the drawing says so.
TEST(EmbeddedFont, AnObjectDrawsOnlyFromItsOwnBytesWhateverItsFaceName) {
    const Bytes other = FaceBytes();
    CEmbeddedFont installedEarlier;
    ASSERT_TRUE(installedEarlier.LoadFromMemory(DWORD(other.size()), other.data(), kFace));
    ASSERT_TRUE(installedEarlier.CreateSquareFont(nullptr, 100, TRUE));
    ASSERT_TRUE(IsBlack(DrawBlank(installedEarlier), 40, 30));

    const std::vector<uint8_t> letterOnly = corvane::testing::MakeBlankGlyphFont("Letter Only", {}, {u'Z'});
    CEmbeddedFont font;
    ASSERT_TRUE(font.LoadFromMemory(DWORD(letterOnly.size()), letterOnly.data(), kFace));
    ASSERT_TRUE(font.CreateSquareFont(nullptr, 100, TRUE));
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(static_cast<CFont*>(&font));
    EXPECT_FALSE(dc.TextOut(0, 0, " ", 1));
    EXPECT_FALSE(IsBlack(image, 40, 30)) << "drawn in the other object's font";
    EXPECT_TRUE(dc.TextOut(0, 0, "Z", 1));
    EXPECT_TRUE(IsBlack(image, 40, 30)) << "its own glyph";
}

TEST(EmbeddedFont, HeightAndFaceNameRules) {
    const Bytes bytes = FaceBytes();
    const std::string longFace(40, 'F');
    CEmbeddedFont font;
    ASSERT_TRUE(font.LoadFromMemory(DWORD(bytes.size()), bytes.data(), longFace.c_str()));
    ASSERT_TRUE(font.CreateSquareFont(nullptr, 100, TRUE));
    LOGFONT lf{};
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -88);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(lf.lfClipPrecision, 128);
    EXPECT_EQ(lf.lfPitchAndFamily, VARIABLE_PITCH);
    EXPECT_EQ(std::string(lf.lfFaceName), longFace.substr(0, 31));

    // An existing font stays unless it is to be made again.
    ASSERT_TRUE(font.CreateSquareFont(nullptr, 40, FALSE));
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -88);

    struct Case {
        int width, height;
        BOOL exact;
        LONG wantHeight, wantWidth;
    };
    const Case cases[] = {
        {30, 40, TRUE, 40, 30}, {30, -40, TRUE, -40, 30}, {30, -40, FALSE, -35, 0},
        {0, 4, FALSE, -4, 0},   {0, 12, FALSE, -11, 0},   {0, 0x10064, FALSE, -57432, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(font.CreateSizedFont(nullptr, c.width, c.height, TRUE, c.exact));
        font.GetLogFont(&lf);
        EXPECT_EQ(lf.lfHeight, c.wantHeight) << c.height;
        EXPECT_EQ(lf.lfWidth, c.wantWidth) << c.height;
    }
    // The square size is taken as a 16-bit value.
    ASSERT_TRUE(font.CreateSquareFont(nullptr, 0x10064, TRUE));
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -88);
}

TEST(EmbeddedFont, WithoutBytesNothingIsInstalled) {
    CEmbeddedFont font;
    EXPECT_FALSE(font.Install());
    BYTE none = 0;
    EXPECT_TRUE(font.LoadFromMemory(0, &none, kFace));
    EXPECT_FALSE(font.Install());
    EXPECT_FALSE(font.CreateSquareFont(nullptr, 100, TRUE));
    EXPECT_FALSE(font.GetBytes(&none, 1));

    // Bytes that are no font are refused when installing.
    const BYTE junk[] = {1, 2, 3, 4};
    ASSERT_TRUE(font.LoadFromMemory(sizeof junk, junk, kFace));
    EXPECT_FALSE(font.Install());
}

TEST(EmbeddedFont, LoadFromFileReadsTheWholeFile) {
    const Bytes bytes = FaceBytes();
    const std::string path = std::filesystem::temp_directory_path() / "ink.ttf";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    CEmbeddedFont font;
    ASSERT_TRUE(font.LoadFromFile(path.c_str(), kFace));
    EXPECT_EQ(font.GetSize(), bytes.size());
    Bytes copy(bytes.size());
    EXPECT_FALSE(font.GetBytes(copy.data(), DWORD(copy.size() - 1)));
    ASSERT_TRUE(font.GetBytes(copy.data(), DWORD(copy.size())));
    EXPECT_EQ(copy, bytes);
    EXPECT_FALSE(font.LoadFromFile((path + ".missing").c_str(), kFace));
    EXPECT_EQ(font.GetSize(), bytes.size()); // a failed load changes nothing

    // DejaVu, as it ships, draws under its own face name.
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(std::filesystem::exists(dejavu)) << "fonts-dejavu-core is needed";
    ASSERT_TRUE(font.LoadFromFile(dejavu, "DejaVu Sans"));
    EXPECT_TRUE(font.CreateSquareFont(nullptr, 50, TRUE));
}

TEST(EmbeddedFont, RecordInObjectForm) {
    const Bytes bytes = FaceBytes();
    CEmbeddedFont font;
    font.LoadFromMemory(DWORD(bytes.size()), bytes.data(), kFace);
    CEmbeddedFont empty;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(&font);
        ar.WriteObject(&empty);
        ar.Close();
    }
    const Bytes& stored = file.Data();
    const Bytes header = {0xFF, 0xFF, 0x00, 0x00, 0x0D, 0x00, 'C', 'E', 'm', 'b',
                          'e',  'd',  'd',  'e',  'd',  'F',  'o', 'n', 't', 16};
    ASSERT_GT(stored.size(), header.size());
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + long(header.size())), header);
    // The second object: its class by number, an empty face name and size 0.
    EXPECT_EQ(Bytes(stored.end() - 7, stored.end()), (Bytes{0x01, 0x80, 0x00, 0, 0, 0, 0}));

    CMemFile in(stored.data(), stored.size());
    CArchive ar(&in, CArchive::load);
    const auto read = ar.ReadObjectOf<CEmbeddedFont>();
    EXPECT_EQ(read->GetFaceName(), kFace);
    EXPECT_EQ(read->GetSize(), bytes.size());
    EXPECT_TRUE(read->Install());
    const auto readEmpty = ar.ReadObjectOf<CEmbeddedFont>();
    EXPECT_EQ(readEmpty->GetFaceName(), "");
    EXPECT_EQ(readEmpty->GetSize(), 0u);

    // A size past the end of the record is refused before anything is allocated.
    Bytes damaged(header.begin(), header.end() - 1);
    const Bytes tail = {0x01, 'x', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
    damaged.insert(damaged.end(), tail.begin(), tail.end());
    CMemFile damagedFile(damaged.data(), damaged.size());
    CArchive damagedArchive(&damagedFile, CArchive::load);
    EXPECT_THROW(damagedArchive.ReadObjectOf<CEmbeddedFont>(), CArchiveException);
}
