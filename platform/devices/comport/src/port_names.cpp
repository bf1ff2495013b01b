/*
 * Resolves a COM port name to a device path. The name must first parse as a port number; a
 * registry value under that name then decides, and without one the number itself picks the ttyS
 * device. No result is kept between calls, so the registry is read anew each time.
 */
#include "port_names.h"

#include "corvane/base/files.h"
#include "corvane/base/registry.h"

#include <charconv>
#include <string_view>
#include <strings.h>
#include <vector>

namespace corvane::devices {

namespace {

constexpr int kHighestPort = 256;

// n of "COMn", or 0 when the name is not one.
int portNumber(std::string_view name) {
    // The zero test is needed because from_chars reads "03" as 3. A minus sign passes it: "-1"
    // parses and falls to the range check below.
    if (name.size() < 4 || strncasecmp(name.data(), "COM", 3) != 0 || name[3] == '0')
        return 0;
    int number = 0;
    const char* end = name.data() + name.size();
    const auto [at, error] = std::from_chars(name.data() + 3, end, number);
    if (error != std::errc() || at != end || number < 1 || number > kHighestPort)
        return 0;
    return number;
}

// The REG_SZ value `name` of the serial ports key, when there is one.
std::optional<std::string> mappedPath(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialPortsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = REG_NONE;
    DWORD size = 0;
    std::optional<std::string> path;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // The extra byte keeps the text terminated when the stored value carries no null of its
        // own.
        std::vector<char> text(size + 1, '\0');
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
            ERROR_SUCCESS)
            path = std::string(text.data());
    }
    RegCloseKey(key);
    return path;
}

} // namespace

std::optional<std::string> comPortDevicePath(const char* name) {
    const int number = name ? portNumber(name) : 0;
    if (number == 0)
        return std::nullopt;
    if (const auto mapped = mappedPath(name)) {
        const std::string path = fileSystemPath(*mapped);
        // A mapping that is not absolute ends here, without falling back to ttyS.
        if (path.empty() || path.front() != '/')
            return std::nullopt;
        return path;
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

} // namespace corvane::devices
