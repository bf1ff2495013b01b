#include "corvane/base/identity.h"

#include "corvane/base/folders.h"
#include "corvane/base/last_error.h"
#include "corvane/base/owner_only.h"
#include "corvane/base/random.h"
#include "corvane/base/text.h"
#include "sha256.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The keys under which the machine id is hashed; changing one changes every product id or station id.
constexpr std::string_view kProductIdKey = "corvane product id 5d1c2e07";
constexpr std::string_view kStationIdKey = "corvane station id 93b4f6a1";

// Copies `text` with its NUL when it fits in *size characters.
bool fitsIn(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size < text.size() + 1)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

std::string lookUpLoginName(uid_t user) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    for (const char* variable : {"USER", "LOGNAME"}) {
        if (const char* value = std::getenv(variable))
            return value;
    }
    return {};
}

// The effective user's name, looked up once per user: the lookup reads the password database, and every
// Security object and history entry asks for the name.
std::string loginName() {
    struct Known {
        std::mutex mutex;
        std::optional<std::pair<uid_t, std::string>> name;
    };
    static auto* known = new Known; // outlives statics whose destructors may still ask
    const uid_t user = geteuid();
    std::lock_guard lock(known->mutex);
    if (!known->name || known->name->first != user)
        known->name.emplace(user, lookUpLoginName(user));
    return known->name->second;
}

} // namespace

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string name = corvane::wideToAnsi(corvane::utf8ToWide(loginName()));
    if (name.empty()) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (!fitsIn(name, buffer, *size)) {
        *size = DWORD(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *size = DWORD(name.size() + 1);
    return TRUE;
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    std::string name(host, std::strcspn(host, "."));
    name =
        corvane::upperAnsi(corvane::wideToAnsi(corvane::utf8ToWide(name)).substr(0, MAX_COMPUTERNAME_LENGTH));
    if (!fitsIn(name, buffer, *size)) {
        *size = DWORD(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    *size = DWORD(name.size());
    return TRUE;
}

namespace corvane {

namespace {

// The 32 hex digits on the first line of `text`, lower-cased; nothing when it holds anything else.
std::optional<std::string> machineIdOf(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() != 32)
        return std::nullopt;
    for (char& c : line) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return line;
}

std::optional<std::string> readMachineId(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return machineIdOf(line);
}

std::optional<int64_t> modified(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return int64_t(info.st_mtime);
}

// The kept id is a setting of the user's own: read from the configuration folder under the owner rule,
// and made there once, when missing (when another process made it first, theirs is kept).
struct KeptId {
    std::string id;
    int64_t written = 0;
};

std::optional<KeptId> readKeptId(const CheckedFolder& folder, const std::string& name) {
    const CheckedFile file = folder.ownFile(name);
    const auto text = readWhole(file, 4096);
    const auto id = text ? machineIdOf(*text) : std::nullopt;
    if (!id)
        return std::nullopt;
    return KeptId{*id, int64_t(file.status.st_mtime)};
}

void makeKeptId(const CheckedFolder& folder, const std::string& name) {
    uint8_t bytes[16];
    if (!systemRandom(bytes, sizeof bytes))
        return;
    char hex[34];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    hex[32] = '\n';
    folder.createFile(name, std::string_view(hex, 33));
}

// "XXXXX-XXX-XXXXXXX-XXXXX" from the keyed hash of the machine id.
std::string productIdShape(const std::string& machineId, std::string_view key) {
    const Sha256Digest digest = hmacSha256(machineId, key);
    uint64_t high = 0, low = 0;
    for (int i = 0; i < 8; ++i) {
        high = high << 8 | digest[i];
        low = low << 8 | digest[8 + i];
    }
    char digits[24];
    std::snprintf(digits, sizeof digits, "%010llu%010llu",
                  static_cast<unsigned long long>(high % 10000000000ull),
                  static_cast<unsigned long long>(low % 10000000000ull));
    const std::string d(digits);
    return d.substr(0, 5) + "-" + d.substr(5, 3) + "-" + d.substr(8, 7) + "-" + d.substr(15, 5);
}

MachineIdentity identityOf(const std::string& machineId, int64_t installed) {
    return {productIdShape(machineId, kProductIdKey), productIdShape(machineId, kStationIdKey), installed};
}

} // namespace

std::optional<MachineIdentity> machineIdentity(const std::vector<std::string>& sources,
                                               const std::string& keptIdFile) {
    for (const auto& source : sources) {
        const auto id = readMachineId(source);
        const auto time = modified(source);
        if (id && time)
            return identityOf(*id, *time);
    }
    const std::filesystem::path kept(keptIdFile);
    const CheckedFolder folder = CheckedFolder::open(kept.parent_path(), CheckedFolder::Kind::Own, true);
    const std::string name = kept.filename().string();
    if (!readKeptId(folder, name))
        makeKeptId(folder, name);
    const auto id = readKeptId(folder, name);
    if (!id)
        return std::nullopt;
    return identityOf(id->id, id->written);
}

std::optional<MachineIdentity> machineIdentity() {
    return machineIdentity({"/etc/machine-id", "/var/lib/dbus/machine-id"}, configFolder() + "/machine-id");
}

} // namespace corvane
