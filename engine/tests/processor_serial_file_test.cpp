// The text file of processor serial numbers.
#include "corvane/engine/processor_serial_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Feeds texts to the serial file parser and compares the rows, then reads the same format from
// disk. A line splits at its first comma, and later commas and carriage returns vanish from the
// serial. An unfinished last line gives a row once its comma has been read: "bob" at the end is
// dropped, "ann,0A1B" is kept.
struct FileCase {
    const char* what;
    std::string text;
    std::vector<ProcessorSerialRow> rows;
};

TEST(ProcessorSerialFile, RowsOfLines) {
    const std::string longName(5000, 'n');
    const FileCase cases[] = {
        {"two lines", "ann,0A1B\nbob,2C3D\n", {{"ann", "0A1B"}, {"bob", "2C3D"}}},
        {"a last name without a break", "ann,0A1B\nbob", {{"ann", "0A1B"}}},
        {"a name and a break", "ann\n", {{"ann", ""}}},
        {"commas are dropped", "n,12,34\n", {{"n", "1234"}}},
        {"a last line without a break", "ann,0A1B", {{"ann", "0A1B"}}},
        {"a break of a text from elsewhere", "ann,0A1B\r\nbob,2C\r\n", {{"ann", "0A1B"}, {"bob", "2C"}}},
        {"an empty line", "\n", {{"", ""}}},
        {"nothing", "", {}},
        {"a long line is one row", longName + ",0A1B\n", {{CString(longName), "0A1B"}}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParseProcessorSerialText(c.text), c.rows);
    }
}

TEST(ProcessorSerialFile, ReadsTheFileAndNothingWhenItCannotBeRead) {
    const std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / "serials.txt";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the reader opens the file.
    std::ofstream(path, std::ios::binary) << "ann,0A1B\nbob,2C3D\n";
    const std::vector<ProcessorSerialRow> rows = ReadProcessorSerialFile(path.c_str());
    EXPECT_EQ(rows, (std::vector<ProcessorSerialRow>{{"ann", "0A1B"}, {"bob", "2C3D"}}));
    EXPECT_TRUE(ReadProcessorSerialFile((path.string() + ".missing").c_str()).empty());
    // A directory is a path that exists but has no text to read.
    EXPECT_TRUE(ReadProcessorSerialFile(std::getenv("TMPDIR")).empty());
    EXPECT_TRUE(ReadProcessorSerialFile(nullptr).empty());
}

} // namespace
