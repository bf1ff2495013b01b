/*
 * Turns registry keys and values into lines of text and back. Export walks a key depth first
 * through the Reg calls, writing a bracketed path for each key, then its values, then its subkeys.
 * Import reads line by line: a bracketed path creates or opens a key, and the value lines after it
 * are stored there until the next path. The text is UTF-8 while the registry calls take ANSI, so
 * names and strings are converted on the way. The value writer and parser must be changed
 * together, as each form one writes has to be read by the other.
 */
#include "corvane/base/registry_text.h"

#include "corvane/base/little_endian.h"
#include "corvane/base/text.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

namespace corvane {

namespace {

struct Hive {
    const char* name;
    const char* shortName;
    HKEY key;
};

// The order here is also the order in which a whole export lists the roots.
const std::array<Hive, 3>& hives() {
    static const std::array<Hive, 3> list = {{
        {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    }};
    return list;
}

// Gives null for an ordinary opened handle, whose path cannot be told from the handle alone.
// Export therefore starts from a root and a path.
const char* hiveName(HKEY key) {
    for (const auto& hive : hives()) {
        if (hive.key == key)
            return hive.name;
    }
    return nullptr;
}

// Closes a key handle on scope exit.
class KeyHolder {
public:
    KeyHolder() = default;
    ~KeyHolder() {
        if (key_)
            RegCloseKey(key_);
    }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    // For a call that fills in a handle. Whatever is already held is not closed first, so use it
    // on an empty holder or to swap two of them.
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// ---- writing ---------------------------------------------------------------------------------------------

void appendQuoted(std::string& out, std::string_view ansi) {
    out += '"';
    for (const char c : ansi) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            // Control characters are written as \x and two digits, so a line feed becomes \x0a and
            // cannot break the line in two. The buffer holds these four characters and the NUL.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            // Each byte is converted by itself, which takes the ANSI text to have one byte per
            // character.
            out += ansiToUtf8(std::string_view(&c, 1));
        }
    }
    out += '"';
}

void appendHex(std::string& out, std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Room for a comma, two digits and the NUL. The comma goes before each byte but the first,
        // as in "01,ff".
        char digits[4];
        std::snprintf(digits, sizeof digits, i ? ",%02x" : "%02x", static_cast<unsigned char>(bytes[i]));
        out += digits;
    }
}

// True when the only NUL is the last byte, so that the quoted form loses nothing. The test for
// empty data is needed: size() - 1 would wrap round to npos, which is also what find returns
// there.
bool isPlainString(std::string_view data) {
    return !data.empty() && data.find('\0') == data.size() - 1;
}

// Uses the readable form only when it gives back the same bytes, and hex otherwise. A REG_SZ
// holding "ab" without its NUL becomes hex(1):61,62, and a REG_DWORD that is not 4 bytes long
// becomes hex(4): with its bytes.
void appendValue(std::string& out, std::string_view name, DWORD type, std::string_view data) {
    if (name.empty())
        out += '@';
    else
        appendQuoted(out, name);
    out += '=';
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && isPlainString(data)) {
        if (type == REG_EXPAND_SZ)
            out += "expand:";
        // The closing NUL is left out of the text; parseRegistryValue puts it back.
        appendQuoted(out, data.substr(0, data.size() - 1));
    } else if (type == REG_DWORD && data.size() == 4) {
        const DWORD value = loadDword(reinterpret_cast<const BYTE*>(data.data()));
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", value);
        out += digits;
    } else {
        if (type == REG_BINARY) {
            out += "hex:";
        } else {
            char prefix[24];
            std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
            out += prefix;
        }
        appendHex(out, data);
    }
    out += '\n';
}

// Enumerates with growing buffers until a name (and data) fit.
LONG enumValue(HKEY key, DWORD index, std::string& name, DWORD& type, std::string& data) {
    std::vector<char> nameBuffer(256);
    std::vector<BYTE> dataBuffer(256);
    while (true) {
        DWORD nameSize = DWORD(nameBuffer.size());
        DWORD dataSize = DWORD(dataBuffer.size());
        const LONG error = RegEnumValueA(key, index, nameBuffer.data(), &nameSize, nullptr, &type,
                                         dataBuffer.data(), &dataSize);
        // The error does not say which buffer was too small, so both grow. If it was the data,
        // dataSize now holds the needed size, say 5000, and one step is enough; if it was the
        // name, dataSize still holds the old room and doubling wins.
        if (error == ERROR_MORE_DATA) {
            nameBuffer.resize(nameBuffer.size() * 2);
            dataBuffer.resize(std::max<size_t>(dataSize, dataBuffer.size() * 2));
            continue;
        }
        if (error != ERROR_SUCCESS)
            return error;
        // The sizes are taken from the call rather than from a NUL, so data with NULs inside comes
        // through whole.
        name.assign(nameBuffer.data(), nameSize);
        data.assign(reinterpret_cast<const char*>(dataBuffer.data()), dataSize);
        return ERROR_SUCCESS;
    }
}

// A name that does not fit leaves the size unchanged, so doubling is the only way on.
// ERROR_NO_MORE_ITEMS is passed to the caller as the normal end of the list.
LONG enumKey(HKEY key, DWORD index, std::string& name) {
    std::vector<char> buffer(256);
    while (true) {
        DWORD size = DWORD(buffer.size());
        const LONG error =
            RegEnumKeyExA(key, index, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_MORE_DATA) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == ERROR_SUCCESS)
            name.assign(buffer.data(), size);
        return error;
    }
}

// Appends `subKey` to `path` level by level as the registry spells the names, whatever case it was given in.
LONG appendStoredPath(HKEY hive, LPCSTR subKey, std::string& path) {
    // `parent` holds the part already walked, without the root's name; while it is empty, the open
    // below gives the root itself. For "software\app" under a root that stores "Software" and
    // "App", the path gains "\Software\App".
    std::string parent;
    std::string_view rest(subKey ? subKey : "");
    while (!rest.empty()) {
        const size_t cut = rest.find('\\');
        const std::string level(rest.substr(0, cut));
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
        if (level.empty())
            continue;
        KeyHolder key;
        if (const LONG error = RegOpenKeyExA(hive, parent.c_str(), 0, KEY_READ, key.out()))
            return error;
        std::string name;
        LONG error;
        // Lookup ignores case and does not return the stored spelling, so the subkeys are listed
        // until one matches. The loop leaves `error` at ERROR_SUCCESS on a match and at
        // ERROR_NO_MORE_ITEMS when there is none.
        for (DWORD i = 0; (error = enumKey(key.get(), i, name)) == ERROR_SUCCESS; ++i) {
            if (upperAnsi(name) == upperAnsi(level))
                break;
        }
        if (error != ERROR_SUCCESS)
            return error == ERROR_NO_MORE_ITEMS ? ERROR_FILE_NOT_FOUND : error;
        parent += (parent.empty() ? "" : "\\") + name;
        path += '\\' + name;
    }
    return ERROR_SUCCESS;
}

// Text is appended as the walk goes, so after an error `out` holds the keys written up to then.
LONG exportKey(HKEY key, const std::string& path, std::string& out) {
    out += '[' + ansiToUtf8(path) + "]\n";
    std::string name, data;
    DWORD type = 0;
    LONG error;
    for (DWORD i = 0; (error = enumValue(key, i, name, type, data)) == ERROR_SUCCESS; ++i)
        appendValue(out, name, type, data);
    // Running out of items is how the loop should end; any other code is a real failure.
    if (error != ERROR_NO_MORE_ITEMS)
        return error;
    for (DWORD i = 0; (error = enumKey(key, i, name)) == ERROR_SUCCESS; ++i) {
        // Lives for one turn of the loop, so the handles open at once are those on the path down
        // to the current key, not those of all its siblings.
        KeyHolder child;
        if (const LONG openError = RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, child.out()))
            return openError;
        if (const LONG childError = exportKey(child.get(), path + '\\' + name, out))
            return childError;
    }
    return error == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : error;
}

// ---- reading ---------------------------------------------------------------------------------------------

// Reads a quoted text at `pos` (just past the opening quote) up to its closing quote, as ANSI.
std::optional<std::string> readQuoted(std::string_view line, size_t& pos) {
    // The bytes are gathered as UTF-8 and converted together at the closing quote, because a
    // character may span several bytes. On success `pos` is just past that quote, so the caller
    // can check what follows.
    std::string utf8;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"') {
            return utf8ToAnsi(utf8);
        }
        if (c != '\\') {
            utf8 += c;
            continue;
        }
        if (pos >= line.size())
            return std::nullopt;
        const char escaped = line[pos++];
        if (escaped == '\\' || escaped == '"') {
            utf8 += escaped;
        } else if (escaped == 'x' && pos + 2 <= line.size()) {
            unsigned value = 0;
            const auto [end, error] = std::from_chars(line.data() + pos, line.data() + pos + 2, value, 16);
            // Parsing stops at the first character that is not a digit, so "\x1g" would pass as 1
            // without the test of `end`. Only control characters are written this way, so "\x41"
            // is refused.
            if (error != std::errc() || end != line.data() + pos + 2 || value >= 0x20)
                return std::nullopt;
            utf8 += static_cast<char>(value);
            pos += 2;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Takes exactly the form appendHex writes: two digits a byte with single commas between. "01,ff"
// gives two bytes and an empty text gives none, while "1,2" and "01," are refused.
std::optional<std::string> readHexBytes(std::string_view text) {
    std::string bytes;
    if (text.empty())
        return bytes;
    size_t pos = 0;
    while (true) {
        unsigned value = 0;
        if (pos + 2 > text.size())
            return std::nullopt;
        const auto [end, error] = std::from_chars(text.data() + pos, text.data() + pos + 2, value, 16);
        if (error != std::errc() || end != text.data() + pos + 2)
            return std::nullopt;
        bytes += static_cast<char>(value);
        pos += 2;
        if (pos == text.size())
            return bytes;
        if (text[pos++] != ',')
            return std::nullopt;
    }
}

} // namespace

// Reads one line without its line end. No blanks are allowed around the equals sign, and any text
// left over after the value makes the line invalid.
std::optional<RegistryValue> parseRegistryValue(std::string_view line) {
    RegistryValue value;
    size_t pos = 0;
    // The default value is written as @ and keeps the empty name.
    if (line.starts_with('@')) {
        pos = 1;
    } else if (line.starts_with('"')) {
        pos = 1;
        auto name = readQuoted(line, pos);
        if (!name)
            return std::nullopt;
        value.name = std::move(*name);
    } else {
        return std::nullopt;
    }
    if (pos >= line.size() || line[pos++] != '=')
        return std::nullopt;
    std::string_view rest = line.substr(pos);

    // A quoted text without a prefix is a REG_SZ; the forms further down replace the type.
    value.type = REG_SZ;
    if (rest.starts_with("expand:")) {
        value.type = REG_EXPAND_SZ;
        rest.remove_prefix(7);
    }
    if (rest.starts_with('"')) {
        size_t at = 1;
        auto text = readQuoted(rest, at);
        if (!text || at != rest.size())
            return std::nullopt;
        // Restores the NUL that the text form leaves out, so "ab" becomes 3 bytes.
        value.data = std::move(*text) + '\0';
        return value;
    }
    // The expand prefix goes with quoted text only; such a value in another form is written as hex
    // with its type number.
    if (value.type == REG_EXPAND_SZ)
        return std::nullopt;
    if (rest.starts_with("dword:")) {
        rest.remove_prefix(6);
        DWORD number = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number, 16);
        // Exactly eight digits are wanted, as the writer pads them: 0000001f gives 31, while 1f
        // alone is refused.
        if (rest.size() != 8 || error != std::errc() || end != rest.data() + rest.size())
            return std::nullopt;
        value.type = REG_DWORD;
        value.data.resize(4);
        storeDword(reinterpret_cast<BYTE*>(value.data.data()), number);
        return value;
    }
    if (rest.starts_with("hex:")) {
        value.type = REG_BINARY;
        rest.remove_prefix(4);
    } else if (rest.starts_with("hex(")) {
        const size_t close = rest.find("):");
        if (close == std::string_view::npos)
            return std::nullopt;
        // The type number between the brackets is hexadecimal, like the one appendValue writes.
        // Empty brackets fail here, as there is no digit to read.
        const auto [end, error] = std::from_chars(rest.data() + 4, rest.data() + close, value.type, 16);
        if (error != std::errc() || end != rest.data() + close)
            return std::nullopt;
        rest.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    auto bytes = readHexBytes(rest);
    if (!bytes)
        return std::nullopt;
    value.data = std::move(*bytes);
    return value;
}

// The root's name must match in case, in its long or short form. "HKCU\Software\App" gives the
// current user's root and "Software\App"; a root alone gives an empty subkey. The outputs are left
// alone on failure.
bool splitRegistryPath(std::string_view path, HKEY& hive, std::string& subKey) {
    const size_t cut = path.find('\\');
    const std::string_view head = path.substr(0, cut);
    for (const auto& candidate : hives()) {
        if (head == candidate.name || head == candidate.shortName) {
            hive = candidate.key;
            subKey = cut == std::string_view::npos ? std::string() : std::string(path.substr(cut + 1));
            return true;
        }
    }
    return false;
}

// Adds to `text` without clearing it, which lets exportWholeRegistry collect all the roots in one
// string.
LONG exportRegistry(HKEY hive, LPCSTR subKey, std::string& text) {
    const char* name = hiveName(hive);
    if (!name)
        return ERROR_INVALID_HANDLE;
    KeyHolder key;
    // Opened before anything is written, so a missing or malformed path leaves `text` as it was.
    if (const LONG error = RegOpenKeyExA(hive, subKey, 0, KEY_READ, key.out()))
        return error;
    std::string path = name;
    if (const LONG error = appendStoredPath(hive, subKey, path))
        return error;
    return exportKey(key.get(), path, text);
}

std::string formatRegistryValue(const RegistryValue& value) {
    std::string line;
    appendValue(line, value.name, value.type, value.data);
    // Drops the line feed that appendValue puts at the end of each value.
    line.pop_back();
    return line;
}

LONG exportWholeRegistry(std::string& text) {
    for (const auto& hive : hives()) {
        if (const LONG error = exportRegistry(hive.key, nullptr, text))
            return error;
    }
    return ERROR_SUCCESS;
}

// Adds keys and replaces values but deletes nothing. Each line is stored by a call of its own, so
// when one fails, the lines before it stay applied. A key line creates its key even if no values
// follow.
LONG importRegistry(std::string_view text, int* badLine) {
    KeyHolder current;
    HKEY key = nullptr;
    int number = 0;
    // Sees `number` by reference and so reports the line being read, counted from 1. On success
    // *badLine is not written.
    const auto fail = [&](LONG error) {
        if (badLine)
            *badLine = number;
        return error;
    };
    while (!text.empty()) {
        ++number;
        // A last line without a line feed is still read: find gives npos, and the whole rest is
        // taken.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Skipped lines have already been counted, so the reported number matches the text as the
        // user sees it.
        if (line.empty() || line.starts_with(';'))
            continue;

        if (line.starts_with('[')) {
            if (!line.ends_with(']'))
                return fail(ERROR_INVALID_DATA);
            const auto path = utf8ToAnsi(line.substr(1, line.size() - 2));
            HKEY hive = nullptr;
            std::string subKey;
            if (!path || !splitRegistryPath(*path, hive, subKey))
                return fail(ERROR_INVALID_DATA);
            KeyHolder next;
            if (const LONG error = RegCreateKeyExA(hive, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                   KEY_ALL_ACCESS, nullptr, next.out(), nullptr))
                return fail(error);
            // After the swap `next` holds the previous key and closes it at the end of this block,
            // while the new one stays open in `current` for the value lines.
            std::swap(*current.out(), *next.out());
            key = current.get();
            continue;
        }
        const auto value = parseRegistryValue(line);
        // A value line before the first key line has nowhere to go and is refused like a malformed
        // one.
        if (!value || !key)
            return fail(ERROR_INVALID_DATA);
        if (const LONG error =
                RegSetValueExA(key, value->name.c_str(), 0, value->type,
                               reinterpret_cast<const BYTE*>(value->data.data()), DWORD(value->data.size())))
            return fail(error);
    }
    return ERROR_SUCCESS;
}

} // namespace corvane
