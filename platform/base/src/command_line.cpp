/*
 * Splits Windows-style command lines into words and builds stored commands that split back into
 * the same words. readArgument holds the quote and backslash rules and quoteArgument applies them
 * in reverse, so a change to one needs the matching change in the other. splitCommandLine reads
 * its first word by simpler rules, in which a backslash is an ordinary character.
 */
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
        // Backslashes are special only in front of a quote. An even run gives half as many and
        // leaves the quote to the next pass; an odd run also makes the quote literal: three
        // backslashes and a quote give one backslash and a quote.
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
            // Inside quotes a doubled quote is one literal quote and quoting goes on: "a""b" gives
            // a"b.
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

void skipBlanks(std::string_view line, size_t& pos) {
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
}

// One word quoted so that readArgument gives it back: a backslash run is doubled only before a quote,
// itself escaped, and before the closing quote.
std::string quoteArgument(std::string_view word, bool always) {
    // An empty word must be quoted, or it would vanish among the blanks when split.
    if (!always && !word.empty() && word.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(word);
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        quoted += c;
        backslashes = 0;
    }
    // Without the doubling, a word ending in a backslash would escape its own closing quote.
    quoted.append(2 * backslashes, '\\');
    return quoted + '"';
}

} // namespace

std::string quoteStoredCommand(const std::vector<std::string>& words) {
    std::string command;
    for (size_t i = 0; i < words.size(); ++i)
        command += (i == 0 ? "" : " ") + quoteArgument(words[i], i == 0);
    return command;
}

std::vector<std::string> splitStoredCommand(std::string_view command) {
    std::vector<std::string> words;
    size_t pos = 0;
    for (skipBlanks(command, pos); pos < command.size(); skipBlanks(command, pos))
        words.push_back(readArgument(command, pos));
    return words;
}

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    size_t pos = 0;
    skipBlanks(line, pos);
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
    // Added even when empty: a line of just "" names an empty program, unlike a blank line, which
    // gives no arguments.
    arguments.push_back(std::move(program));

    for (skipBlanks(line, pos); pos < line.size(); skipBlanks(line, pos))
        arguments.push_back(readArgument(line, pos));
    return arguments;
}

} // namespace corvane
