// The token readers: this computer's Windows product ID, processor serial number, smart-card serial
// number, eToken identity and demo value, and the signing station ID. A value comes in new task memory
// that the caller frees; a reader answers 1 or 0, and the readers with a reason write a string id (0:
// none). No reader shows anything, and none leaves a library loaded or a card object alive.
//
// What stands behind them here: the product ID and the installation date are the machine identity
// (corvane/base/identity.h), the processor serial number comes from "clientid.dll" in the program
// folder, the smart card from Kestrin32's PC/SC reader, the eToken from a PKCS#11 token through p11-kit.
#pragma once

#include "corvane/base/identity.h"
#include "corvane/mfc/cstring.h"

#include <functional>
#include <optional>
#include <string>

// The product ID text with its NUL.
BOOL GetWindowsProductId(BYTE** value, DWORD* length);
// The product ID with every byte, the NUL too, masked by the "PSN-Demo Mask" setting.
BOOL GetPsnDemoToken(BYTE** value, DWORD* length);
// `adding` is set while the user adds a token, which picks the messages for a missing or turned-off
// serial number.
BOOL GetProcessorSerialNumber(BYTE** value, int* length, int* reasonId, BOOL adding);
// The control deliverable is built without card access: there this reader answers 0 at once with no
// reason.
BOOL GetSmartcardSerial(BYTE** value, int* length, int* reasonId);
BOOL GetETokenId(BYTE** value, int* length, int* reasonId);
// The station text (a keyed hash of the machine id in the product ID's shape, neither the product ID
// nor the machine id) and "  %d" of the installation date; 0 with `out` empty.
BOOL GetSigningStationId(CString& out);

namespace corvane::engine {

// The readers the machine check asks, one a token type.
struct TokenReaders {
    BOOL (*productId)(BYTE** value, DWORD* length);
    BOOL (*psnDemo)(BYTE** value, DWORD* length);
    BOOL (*processorSerial)(BYTE** value, int* length, int* reasonId, BOOL adding);
    BOOL (*smartcard)(BYTE** value, int* length, int* reasonId);
    BOOL (*eToken)(BYTE** value, int* length, int* reasonId);
};

// Where the readers look. Programs keep the machine's own; tests put fixtures in place and restore the
// sources they found.
struct TokenSources {
    TokenReaders readers;
    // The machine identity behind the product ID, the demo value and the station.
    std::function<std::optional<corvane::MachineIdentity>()> machine;
    // The folder "clientid.dll" is loaded from, with its trailing '/'; empty: the program folder.
    std::string processorSerialFolder;
};

TokenSources MachineTokenSources();
TokenSources& CurrentTokenSources();

} // namespace corvane::engine
