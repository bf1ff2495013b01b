// The sources the token readers use: this computer's own unless a test put fixtures in place.
#include "corvane/engine/token_readers.h"

namespace corvane::engine {

TokenSources MachineTokenSources() {
    return {
        {GetWindowsProductId, GetPsnDemoToken, GetProcessorSerialNumber, GetSmartcardSerial, GetETokenId},
        [] { return corvane::machineIdentity(); },
        {},
    };
}

TokenSources& CurrentTokenSources() {
    static TokenSources sources = MachineTokenSources();
    return sources;
}

} // namespace corvane::engine
