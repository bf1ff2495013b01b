// Who and where: the user and computer names, and the machine's identity standing in for the Windows
// product id and installation date.
#pragma once

#include "corvane/base/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// The login name as ANSI text. *size counts characters with the NUL: on success it becomes the length with
// the NUL; when the buffer is too small it becomes the size needed and the result is FALSE
// (ERROR_INSUFFICIENT_BUFFER).
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);

// The computer name as Windows gives it: the host name up to its first '.', in upper case, at most 15
// characters. On success *size becomes the length without the NUL; when the buffer is too small it becomes
// the size needed with the NUL and the result is FALSE (ERROR_BUFFER_OVERFLOW).
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);

namespace corvane {

struct MachineIdentity {
    // "XXXXX-XXX-XXXXXXX-XXXXX" in decimal digits: a hash of the machine id made for this suite alone, so
    // the machine id itself never leaves the machine.
    std::string productId;
    // The same shape from a second hash under its own key: names this computer in signing events without
    // giving away its product id or its machine id.
    std::string stationId;
    // When the source of the id was written (seconds since 1970): the installation date.
    int64_t installed = 0;
};

// From /etc/machine-id, else /var/lib/dbus/machine-id, else an id made once and kept as "machine-id" in
// the configuration folder. Nothing only when none of these can be read or made.
std::optional<MachineIdentity> machineIdentity();

// The same from the first readable file of `sources` (32 hex digits on its first line), else from the kept
// id in `keptIdFile`, made there when it does not exist yet.
std::optional<MachineIdentity> machineIdentity(const std::vector<std::string>& sources,
                                               const std::string& keptIdFile);

} // namespace corvane
