// Which device a COM port name stands for.
#pragma once

#include <optional>
#include <string>

namespace corvane::devices {

// The registry key whose REG_SZ values map "COMn" to a device path.
inline constexpr const char* kSerialPortsKey = "Software\\Ostrel\\Corvane\\Serial Ports";

// The UTF-8 device path of "COMn" (n from 1 to 256, any case): the registry's mapping, else
// /dev/ttyS<n-1>. Nothing for another name or a mapping that is not an absolute path.
std::optional<std::string> comPortDevicePath(const char* name);

} // namespace corvane::devices
