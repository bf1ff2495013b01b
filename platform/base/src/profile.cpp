#include "corvane/base/profile.h"

#include "corvane/base/files.h"
#include "corvane/base/folders.h"
#include "corvane/base/hex.h"
#include "corvane/base/last_error.h"
#include "corvane/base/owner_only.h"
#include "corvane/base/text.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string_view trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool sameName(std::string_view a, std::string_view b) {
    return corvane::upperAnsi(a) == corvane::upperAnsi(b);
}

// Far above any profile the suite writes; a larger file is not one of its profiles.
constexpr size_t kMaxProfileBytes = 1 << 20;

// Where a profile lives. A name without a folder is that file of the configuration folder, the suite's own,
// read and written under the owner rule (corvane/base/owner_only.h); any other name is the caller's file.
class ProfileFile {
public:
    explicit ProfileFile(LPCSTR fileName)
        : name_(corvane::fileSystemPath(fileName)),
          inConfigFolder_(std::string_view(fileName).find_first_of("\\/") == std::string_view::npos) {}

    // The file's text, empty when there is none; nothing when it may not be used (another user could have
    // written it) or cannot be read.
    std::optional<std::string> read(const corvane::CheckedFolder& folder) const {
        if (!inConfigFolder_) {
            std::ifstream in(name_, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
        if (folder.trust() == corvane::Trust::Missing)
            return std::string();
        const corvane::CheckedFile file = folder.ownFile(name_);
        if (file.trust == corvane::Trust::Missing)
            return std::string();
        return corvane::readWhole(file, kMaxProfileBytes);
    }

    std::optional<std::string> read() const { return read(configFolder(false)); }

    // Replaces the file by `text`, reading what it held through `change`; a Win32 error code, 0 on success.
    // A profile that may not be used is left as it is, never replaced by one that drops its other lines.
    DWORD update(const std::function<std::string(const std::string& old)>& change) const {
        const corvane::CheckedFolder folder = configFolder(true);
        if (inConfigFolder_ && !folder.trusted())
            return ERROR_PATH_NOT_FOUND;
        const auto old = read(folder);
        if (!old)
            return ERROR_ACCESS_DENIED;
        const std::string text = change(*old);
        const bool written =
            inConfigFolder_ ? folder.replaceFile(name_, text) : corvane::replaceFile(name_, text);
        return written ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    }

private:
    // The configuration folder, made on first write; a folder the caller names must already exist.
    corvane::CheckedFolder configFolder(bool create) const {
        if (!inConfigFolder_)
            return {};
        return corvane::CheckedFolder::open(corvane::configFolder(), corvane::CheckedFolder::Kind::Own,
                                            create);
    }

    std::string name_;
    bool inConfigFolder_;
};

// The file as lines, without their line ends.
struct Profile {
    std::vector<std::string> lines;
    std::string lineEnd = "\n";

    static Profile parse(const std::string& text) {
        Profile profile;
        if (text.find("\r\n") != std::string::npos)
            profile.lineEnd = "\r\n";
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            profile.lines.push_back(std::move(line));
            start = end + 1;
        }
        return profile;
    }

    // The profile as read; one that may not be used reads as empty, as a missing one does.
    static Profile read(LPCSTR fileName) { return parse(ProfileFile(fileName).read().value_or("")); }

    std::string text() const {
        std::string out;
        for (const auto& line : lines)
            out += line + lineEnd;
        return out;
    }

    // The section name of a "[name]" line.
    static std::optional<std::string_view> sectionOf(std::string_view line) {
        line = trim(line);
        if (line.size() < 2 || line.front() != '[')
            return std::nullopt;
        const size_t close = line.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        return trim(line.substr(1, close - 1));
    }

    // The key of a "key=value" line.
    static std::optional<std::string_view> keyOf(std::string_view line) {
        const std::string_view trimmed = trim(line);
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[')
            return std::nullopt;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        return trim(line.substr(0, equals));
    }

    // Lines [first, end) of a section's body; first is past its header.
    struct Range {
        size_t header, first, end;
    };

    std::optional<Range> find(std::string_view section) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto name = sectionOf(lines[i]);
            if (!name || !sameName(*name, section))
                continue;
            size_t end = i + 1;
            while (end < lines.size() && !sectionOf(lines[end]))
                ++end;
            return Range{i, i + 1, end};
        }
        return std::nullopt;
    }

    std::optional<size_t> findKey(const Range& range, std::string_view key) const {
        for (size_t i = range.first; i < range.end; ++i) {
            const auto name = keyOf(lines[i]);
            if (name && sameName(*name, key))
                return i;
        }
        return std::nullopt;
    }

    // Sets `key` of `section` to `value`; a null value deletes the key, a null key the whole section.
    void change(LPCSTR section, LPCSTR key, LPCSTR value) {
        const auto range = find(section);
        if (!key) {
            if (range)
                lines.erase(lines.begin() + long(range->header), lines.begin() + long(range->end));
        } else if (!value) {
            if (const auto line = range ? findKey(*range, key) : std::nullopt)
                lines.erase(lines.begin() + long(*line));
        } else if (!range) {
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(std::string(key) + "=" + value);
        } else if (const auto line = findKey(*range, key)) {
            std::string& text = lines[*line];
            text = text.substr(0, text.find('=') + 1) + value;
        } else {
            // After the section's last non-blank line.
            size_t at = range->end;
            while (at > range->first && trim(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + long(at), std::string(key) + "=" + value);
        }
    }
};

std::string valueOf(std::string_view line) {
    std::string_view value = trim(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Copies a single text, cut to fit as Windows cuts it.
DWORD copyText(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    const size_t length = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return DWORD(length);
}

// Copies names each followed by a NUL, then a final NUL; a cut list still ends in two NULs.
DWORD copyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string list;
    for (const auto& name : names)
        list += name + '\0';
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return DWORD(list.size());
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

} // namespace

std::optional<std::string> corvane::readProfileValue(LPCSTR section, LPCSTR key, LPCSTR fileName) {
    if (!section || !key || !fileName)
        return std::nullopt;
    const Profile profile = Profile::read(fileName);
    const auto range = profile.find(section);
    if (!range)
        return std::nullopt;
    const auto line = profile.findKey(*range, key);
    if (!line)
        return std::nullopt;
    return valueOf(profile.lines[*line]);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!section || !key) {
        const Profile profile = Profile::read(fileName);
        std::vector<std::string> names;
        if (!section) {
            for (const auto& line : profile.lines) {
                if (const auto name = Profile::sectionOf(line))
                    names.emplace_back(*name);
            }
        } else if (const auto range = profile.find(section)) {
            for (size_t i = range->first; i < range->end; ++i) {
                if (const auto name = Profile::keyOf(profile.lines[i]))
                    names.emplace_back(*name);
            }
        }
        return copyList(names, buffer, size);
    }
    if (const auto value = corvane::readProfileValue(section, key, fileName))
        return copyText(*value, buffer, size);
    std::string text = fallback ? fallback : "";
    text.erase(text.find_last_not_of(' ') + 1);
    return copyText(text, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT fallback, LPCSTR fileName) {
    const auto value = corvane::readProfileValue(section, key, fileName);
    if (!value)
        return UINT(fallback);
    const char* text = value->c_str();
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    // Digits past the 32 bits wrap, as the value is read into an unsigned int.
    UINT number = 0;
    for (; *text; ++text) {
        const char c = *text;
        const int digit = corvane::hexDigitValue(c);
        if (digit < 0 || digit >= base)
            break;
        number = number * UINT(base) + UINT(digit);
    }
    return negative ? UINT(0u - number) : number;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section && !key && !value)
        return TRUE; // a request to flush: every write already reached the file
    // A line break inside a name or value would write lines of its own into the file.
    const auto breaksLine = [](LPCSTR text) { return text && std::strpbrk(text, "\r\n"); };
    if (!section || !fileName || breaksLine(section) || breaksLine(key) || breaksLine(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD error = ProfileFile(fileName).update([&](const std::string& old) {
        Profile profile = Profile::parse(old);
        profile.change(section, key, value);
        return profile.text();
    });
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
