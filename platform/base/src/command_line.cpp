#include "corvane/base/process.h"

namespace corvane {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads one argument after the program name, starting at `pos`.
std::string readArgument(std::string_view line, size_t& pos) {
    std::string argument;
    bool quoted = false;
    while (pos < line.size()) {
        const char c = line[pos];
        if (!quoted && isBlank(c))
            break;
        if (c == '\\') {
            size_t backslashes = 0;
            while (pos < line.size() && line[pos] == '\\')
                ++backslashes, ++pos;
            if (pos < line.size() && line[pos] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                    ++pos;
                }
            } else {
                argument.append(backslashes, '\\');
            }
        } else if (c == '"') {
            if (quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
                argument += '"';
                pos += 2;
            } else {
                quoted = !quoted;
                ++pos;
            }
        } else {
            argument += c;
            ++pos;
        }
    }
    return argument;
}

} // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    size_t pos = 0;
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    if (pos == line.size())
        return arguments;

    std::string program;
    bool quoted = false;
    for (; pos < line.size() && (quoted || !isBlank(line[pos])); ++pos) {
        if (line[pos] == '"')
            quoted = !quoted;
        else
            program += line[pos];
    }
    arguments.push_back(std::move(program));

    while (true) {
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        if (pos == line.size())
            return arguments;
        arguments.push_back(readArgument(line, pos));
    }
}

} // namespace corvane
