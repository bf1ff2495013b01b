// corvane-reg: shows and edits the suite's registry database from the command line.
#include "corvane/base/files.h"
#include "corvane/base/little_endian.h"
#include "corvane/base/registry_text.h"
#include "corvane/base/text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = R"(usage: corvane-reg [--db FILE] COMMAND
  dump [KEY]                     print KEY (default: every hive) as text
  export FILE [KEY]              write the same text to FILE
  import FILE                    create the keys and values of FILE ("-": standard input)
  get KEY [NAME]                 print one value as a line of the text (no NAME: the default value)
  set KEY NAME TYPE DATA         TYPE: sz, expand, dword (decimal or 0x...), hex (00,ff,...);
                                 NAME "@" is the default value
  delete KEY [NAME]              delete a value, or the key with everything below it
KEY: HKEY_CURRENT_USER\Software\... (HKCU, HKLM and HKCR also do)
The database is $CORVANE_REGISTRY, else $XDG_CONFIG_HOME/corvane/registry.db.
)";

int fail(const std::string& message) {
    std::fprintf(stderr, "corvane-reg: %s\n", message.c_str());
    return 1;
}

int failCode(const std::string& what, LONG error) {
    return fail(what + " failed with error " + std::to_string(error));
}

// A command-line text as ANSI; nothing when the code page cannot hold it.
std::optional<std::string> ansiArgument(const char* utf8) {
    return corvane::utf8ToAnsi(utf8);
}

struct Key {
    HKEY hive = nullptr;
    std::string subKey;
};

// Gives nothing when the text does not fit the code page or does not name a known hive with an
// optional path, so the commands receive a key that is already split.
std::optional<Key> parseKey(const char* argument) {
    const auto ansi = ansiArgument(argument);
    Key key;
    if (!ansi || !corvane::splitRegistryPath(*ansi, key.hive, key.subKey))
        return std::nullopt;
    return key;
}

// The registry functions take an empty name for a key's default value, which is what "@" stands
// for on the command line.
std::string valueName(const char* argument) {
    return std::strcmp(argument, "@") == 0 ? std::string() : ansiArgument(argument).value_or("");
}

// `first` is the index at which the optional KEY would stand; past the end, the whole registry is
// exported. A bad key is answered as a registry error code, so dump and export have one kind of
// failure to report.
LONG exportText(int argc, char** argv, int first, std::string& text) {
    if (first >= argc)
        return corvane::exportWholeRegistry(text);
    const auto key = parseKey(argv[first]);
    if (!key)
        return ERROR_BAD_PATHNAME;
    return corvane::exportRegistry(key->hive, key->subKey.c_str(), text);
}

int dump(int argc, char** argv, int first) {
    std::string text;
    if (const LONG error = exportText(argc, argv, first, text))
        return failCode("dump", error);
    // Written by length and without an added line end, so redirecting the output gives the same
    // bytes as `export`.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int exportFile(int argc, char** argv, int first) {
    if (first >= argc)
        return fail("export needs a file");
    std::string text;
    // The file name stands at `first` and the key after it. The text is complete before the file
    // is opened, so a bad key leaves an existing file as it was.
    if (const LONG error = exportText(argc, argv, first + 1, text))
        return failCode("export", error);
    std::ofstream out(argv[first], std::ios::binary);
    out << text;
    // Closing flushes what is still buffered. A full disk may show only then, so the stream is
    // tested afterwards.
    out.close();
    return out ? 0 : fail(std::string("cannot write ") + argv[first]);
}

// The largest registry text imported, far more than the suite's whole registry ever holds: a folder, a
// device or a larger input is refused before it is read whole.
constexpr size_t kLargestImport = 64u << 20;

// Standard input, read no further than one byte past the limit.
std::optional<std::string> readStandardInput(std::string& why) {
    std::string text;
    char chunk[65536];
    // At exactly 67108864 bytes, 1024 full chunks, the loop tries one more read; that tells an
    // input of just this size, which is accepted, from a longer one. A short last chunk is still
    // appended, because its byte count decides and not the state of the stream.
    while (text.size() <= kLargestImport && std::cin.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, size_t(std::cin.gcount()));
    if (std::cin.bad()) {
        why = "it cannot be read";
        return std::nullopt;
    }
    if (text.size() > kLargestImport) {
        why = "it holds more than " + std::to_string(kLargestImport) + " bytes";
        return std::nullopt;
    }
    return text;
}

int importFile(const char* path) {
    const bool standardInput = std::strcmp(path, "-") == 0;
    std::string why;
    const std::optional<std::string> text =
        standardInput ? readStandardInput(why) : corvane::readRegularFile(path, kLargestImport, why);
    if (!text)
        return fail(std::string("cannot import ") + (standardInput ? "standard input" : path) + ": " + why);
    int line = 0;
    // The number of the line at which reading stopped comes back through `line` and goes into the
    // message.
    if (const LONG error = corvane::importRegistry(*text, &line))
        return failCode("import at line " + std::to_string(line), error);
    return 0;
}

int get(const Key& key, const std::string& name) {
    HKEY handle = nullptr;
    if (const LONG error = RegOpenKeyExA(key.hive, key.subKey.c_str(), 0, KEY_READ, &handle))
        return failCode("open", error);
    DWORD type = 0, size = 0;
    // The first query gets the type and size, the second the data. If the value grows in between,
    // the second call fails and the error is reported.
    LONG error = RegQueryValueExA(handle, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (error == ERROR_SUCCESS)
        error = RegQueryValueExA(handle, name.c_str(), nullptr, &type, data.data(), &size);
    // Closed before the result is looked at, so the handle is released on failure too.
    RegCloseKey(handle);
    if (error)
        return failCode("query", error);
    // The second query may report fewer bytes than the first, and the surplus must not be printed
    // as data.
    data.resize(size);
    const corvane::RegistryValue value{name, type, std::string(data.begin(), data.end())};
    std::printf("%s\n", corvane::formatRegistryValue(value).c_str());
    return 0;
}

std::optional<std::pair<DWORD, std::string>> parseData(const std::string& type, const char* argument) {
    if (type == "sz" || type == "expand") {
        const auto text = ansiArgument(argument);
        if (!text)
            return std::nullopt;
        // Registry strings are stored with their closing null, so "abc" is written as 4 bytes.
        return std::pair{type == "sz" ? REG_SZ : REG_EXPAND_SZ, *text + '\0'};
    }
    if (type == "dword") {
        char* end = nullptr;
        // strtoull sets errno on overflow but does not clear it on success, so an older error
        // would look like a bad number.
        errno = 0;
        const unsigned long long value = std::strtoull(argument, &end, 0);
        // Refuses empty text, trailing characters as in "12x", and numbers beyond 32 bits. "-1"
        // wraps round to the largest 64-bit value and is refused by the same limit. "0x10" passes
        // as 16 and is stored as the bytes 10 00 00 00.
        if (*argument == '\0' || *end != '\0' || errno || value > 0xFFFFFFFFull)
            return std::nullopt;
        std::string bytes(4, '\0');
        corvane::storeDword(reinterpret_cast<BYTE*>(bytes.data()), DWORD(value));
        return std::pair{REG_DWORD, bytes};
    }
    if (type == "hex") {
        // Borrows the parser of the text format by making a full line: "00,ff" becomes
        // "@=hex:00,ff" and gives two bytes.
        const auto value = corvane::parseRegistryValue(std::string("@=hex:") + argument);
        if (!value)
            return std::nullopt;
        return std::pair{REG_BINARY, value->data};
    }
    return std::nullopt;
}

int set(const Key& key, const std::string& name, const std::string& type, const char* argument) {
    // The data is read before the key is created, so a typing error leaves no empty key behind.
    const auto data = parseData(type, argument);
    if (!data)
        return fail("cannot read " + type + " data: " + argument);
    HKEY handle = nullptr;
    if (const LONG error = RegCreateKeyExA(key.hive, key.subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, &handle, nullptr))
        return failCode("create", error);
    const LONG error =
        RegSetValueExA(handle, name.c_str(), 0, data->first,
                       reinterpret_cast<const BYTE*>(data->second.data()), DWORD(data->second.size()));
    RegCloseKey(handle);
    return error ? failCode("set", error) : 0;
}

int remove(const Key& key, const char* name) {
    // A null name means that none was given, and the key goes with everything below it. "@" is a
    // name and removes just the default value.
    if (!name) {
        const LONG error = RegDeleteTreeA(key.hive, key.subKey.c_str());
        return error ? failCode("delete", error) : 0;
    }
    HKEY handle = nullptr;
    if (const LONG error = RegOpenKeyExA(key.hive, key.subKey.c_str(), 0, KEY_ALL_ACCESS, &handle))
        return failCode("open", error);
    const LONG error = RegDeleteValueA(handle, valueName(name).c_str());
    RegCloseKey(handle);
    return error ? failCode("delete", error) : 0;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    // Accepted only ahead of the command, and put into the environment before the first registry
    // call, so that the command works on that database. With `--db FILE dump` the command is at
    // index 3.
    if (argc > 2 && std::strcmp(argv[1], "--db") == 0) {
        setenv("CORVANE_REGISTRY", argv[2], 1);
        first = 3;
    }
    if (first >= argc) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[first];
    // Counts the words after the command: `set HKCU\X @ dword 5` has 4.
    const int rest = argc - first - 1;
    char** args = argv + first + 1;
    if (command == "dump")
        return dump(argc, argv, first + 1);
    if (command == "export")
        return exportFile(argc, argv, first + 1);
    if (command == "import" && rest == 1)
        return importFile(args[0]);
    // The three commands share the check of the key. A wrong number of words matches none of the
    // branches inside and falls through to the usage text.
    if ((command == "get" || command == "delete" || command == "set") && rest >= 1) {
        const auto key = parseKey(args[0]);
        if (!key)
            return fail(std::string("not a registry key: ") + args[0]);
        if (command == "get" && rest <= 2)
            return get(*key, rest == 2 ? valueName(args[1]) : std::string());
        // The name is passed on unconverted, so that remove() can tell a missing name from "@".
        if (command == "delete" && rest <= 2)
            return remove(*key, rest == 2 ? args[1] : nullptr);
        if (command == "set" && rest == 4)
            return set(*key, valueName(args[1]), args[2], args[3]);
    }
    std::fputs(kUsage, stderr);
    return 2;
}
