// Reading the text file of processor serial numbers.
#include "corvane/engine/processor_serial_file.h"

#include "corvane/base/files.h"

#include <cstdio>
#include <memory>
#include <string>

// Turns lines of comma-separated text into rows of two strings: what stands before the first
// comma, and the rest with its further commas dropped. ReadProcessorSerialFile gathers the whole
// file in memory before it parses, so a read that fails midway gives no rows at all rather than
// some of them.
std::vector<ProcessorSerialRow> ParseProcessorSerialText(std::string_view text) {
    std::vector<ProcessorSerialRow> rows;
    while (!text.empty()) {
        const size_t lineFeed = text.find('\n');
        const bool broken = lineFeed != std::string_view::npos;
        std::string_view line = text.substr(0, broken ? lineFeed : text.size());
        text.remove_prefix(broken ? lineFeed + 1 : text.size());
        if (broken && line.ends_with('\r'))
            line.remove_suffix(1);
        const size_t comma = line.find(',');
        // Text after the last line feed counts only if it has a comma, while a line ended by a
        // line feed gives a row even when blank. "a,1,2\nb" gives one row, "a" and "12".
        if (comma == std::string_view::npos && !broken)
            continue;
        std::string serial;
        if (comma != std::string_view::npos)
            for (char c : line.substr(comma + 1))
                if (c != ',')
                    serial += c;
        rows.push_back({CString(std::string(line.substr(0, comma))), CString(serial)});
    }
    return rows;
}

std::vector<ProcessorSerialRow> ReadProcessorSerialFile(const char* path) {
    if (!path)
        return {};
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(corvane::fileSystemPath(path).c_str(), "rb"), std::fclose);
    if (!file)
        return {};
    std::string text;
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, file.get()))
        text.append(buffer, read);
    // A folder opens but cannot be read.
    return std::ferror(file.get()) ? std::vector<ProcessorSerialRow>{} : ParseProcessorSerialText(text);
}
