// The tokens that stand on the machine identity: the product ID, the demo value and the station ID.
#include "context/task_secret.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/token_readers.h"
#include "tokens/machine_identity.h"

#include <cstring>

namespace corvane::engine {

namespace {

// What masks a demo value when the setting is missing or 0.
constexpr BYTE kDefaultDemoMask = 0x5C;

} // namespace

std::optional<corvane::MachineIdentity> CurrentMachineIdentity() {
    const auto& machine = CurrentTokenSources().machine;
    return machine ? machine() : std::nullopt;
}

std::optional<std::string> StationText() {
    const auto identity = CurrentMachineIdentity();
    if (!identity)
        return std::nullopt;
    return identity->stationId;
}

} // namespace corvane::engine

using namespace corvane::engine;

BOOL GetWindowsProductId(BYTE** value, DWORD* length) {
    const auto identity = CurrentMachineIdentity();
    if (!value || !length || !identity)
        return FALSE;
    const std::string& text = identity->productId;
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(text.size() + 1));
    if (!bytes)
        return FALSE;
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    *value = bytes;
    *length = DWORD(text.size() + 1);
    return TRUE;
}

BOOL GetPsnDemoToken(BYTE** value, DWORD* length) {
    BYTE mask = 0;
    if (!GetPsnDemoMask(&mask) || mask == 0)
        mask = kDefaultDemoMask;
    if (!GetWindowsProductId(value, length))
        return FALSE;
    for (DWORD i = 0; i < *length; ++i)
        (*value)[i] ^= mask;
    return TRUE;
}

BOOL GetSigningStationId(CString& out) {
    out.Empty();
    const auto identity = CurrentMachineIdentity();
    if (!identity)
        return FALSE;
    // The installation date as the 32-bit value the registry held, formatted signed.
    const int installed = int(int32_t(uint32_t(identity->installed)));
    out.Format("%s  %d", identity->stationId.c_str(), installed);
    return TRUE;
}
