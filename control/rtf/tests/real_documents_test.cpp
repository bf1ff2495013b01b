// Documents written by LibreOffice (see fixtures/libreoffice/make-fixtures.sh).
#include "corvane/base/text.h"
#include "corvane/rtf/rtf_scanner.h"
#include "inkmark_objects.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace corvane {
namespace {

std::string readFixture(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(RTF_FIXTURES) / "libreoffice" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string scannerText(const std::string& rtf, std::optional<std::string_view> policy = std::nullopt) {
    std::u16string text;
    int objectCount = -1;
    EXPECT_TRUE(ParseRtfDocumentParts(text, {reinterpret_cast<const BYTE*>(rtf.data()), rtf.size()},
                                      objectCount, testing::testControlClassId(), policy));
    EXPECT_EQ(objectCount, 0);
    return wideToUtf8(text);
}

// Paragraphs, tabs, escaped braces and backslashes and accented letters of the code page: here the reading
// rules and LibreOffice's own text export agree (apart from the final line break, a trailing blank).
TEST(RtfRealDocuments, ParagraphsMatchLibreOfficeText) {
    EXPECT_EQ(scannerText(readFixture("paragraphs.rtf")) + "\n", readFixture("paragraphs.lo.txt"));
}

// Where LibreOffice's text export differs, a reading rule says why:
// - the header and the footer a reader sees on the page are read where the section names them, and the
//   footnote where its anchor stands, each between its marks (LibreOffice's export leaves them out);
// - the footnote's anchor number, which the reader counts, is the mark "chftn" (LibreOffice writes "1");
// - a table cell ends with a tab and a row with a line feed, where LibreOffice puts each cell on a line of
//   its own.
TEST(RtfRealDocuments, StructureGivesTheTextOfTheRules) {
    const std::string rtf = readFixture("structure.rtf");
    EXPECT_EQ(scannerText(rtf) + "\n", readFixture("structure.expected.txt"));
    const std::string libreOffice = readFixture("structure.lo.txt");
    EXPECT_NE(libreOffice.find("seller1 on delivery"), std::string::npos);
    EXPECT_NE(libreOffice.find("Item\nPrice\n"), std::string::npos);
}

// LibreOffice writes each header and footer twice (page style table and section) and puts the text in a
// group of its own after a line break, so the cleaner keeps only what follows the first blank inside it.
TEST(RtfRealDocuments, HeaderAndFooterParts) {
    const std::string rtf = readFixture("structure.rtf");
    const std::string plain = readFixture("structure.expected.txt");
    const std::string body = plain.substr(0, plain.size() - 1);
    EXPECT_EQ(scannerText(rtf, "Header:1"), body + "header line}}header line}}");
    EXPECT_EQ(scannerText(rtf, "Footer:1"), body + "footer line}}footer line}}");
    const std::string header =
        "{\\header\\pard\\plain \\s25\\loch\\tqc\\tx4819\\tqr\\tx9638\\noline\\ql\\tqc\\tx4819"
        "\\tqr\\tx9638\\noline\\ltrpar{\\loch\nRunning header line}\n\\par }";
    EXPECT_EQ(scannerText(rtf, "Header:2"), body + header + header);
    // Its footnote is written as "{\*\footnote", so the footnote part finds nothing.
    EXPECT_EQ(scannerText(rtf, "Foot:1"), body);
}

} // namespace
} // namespace corvane
