// A text file of processor serial numbers, one "user name,serial" per line, from which the owner of an
// inkmark picks a binding. The texts are not validated here: the binding's own entry checks the serial.
#pragma once

#include "corvane/mfc/cstring.h"

#include <string_view>
#include <vector>

struct ProcessorSerialRow {
    CString userName;
    CString serial;
    bool operator==(const ProcessorSerialRow&) const = default;
};

// The rows of the file's text, in order. In a line the user name runs up to the first comma or line break;
// the serial is every later character but commas (the texts around them are joined). A line without a
// comma or a line break after the name (a last line holding only a name) gives no row. Lines are read as
// text: a carriage return before a line feed belongs to the break.
std::vector<ProcessorSerialRow> ParseProcessorSerialText(std::string_view text);
// The rows of the file at the ANSI path `path`; none when it cannot be read.
std::vector<ProcessorSerialRow> ReadProcessorSerialFile(const char* path);
