// The eToken identity through p11-kit's registered PKCS#11 modules.
#include "corvane/devices/etoken.h"

#include <cstdlib>
#include <memory>
#include <p11-kit/p11-kit.h>
#include <vector>

namespace corvane::devices {

namespace {

struct FreeText {
    void operator()(char* text) const { std::free(text); }
};

// p11-kit hands over the name as allocated text that the caller frees. A module without a name
// matches only the empty request.
bool isNamed(CK_FUNCTION_LIST* module, std::string_view moduleName) {
    if (moduleName.empty())
        return true;
    const std::unique_ptr<char, FreeText> name(p11_kit_module_get_name(module));
    return name && moduleName == name.get();
}

// The identity of the module's first slot holding a present, initialised token.
std::optional<ETokenIdentity> firstTokenOf(CK_FUNCTION_LIST* module) {
    // The first call asks only for the number of slots, the second fills the list. Tokens may come
    // or go in between: with fewer, the list is cut to the new count, and with more the second
    // call fails and the module gives nothing.
    CK_ULONG count = 0;
    if (module->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK || count == 0)
        return std::nullopt;
    std::vector<CK_SLOT_ID> slots(count);
    if (module->C_GetSlotList(CK_TRUE, slots.data(), &count) != CKR_OK)
        return std::nullopt;
    slots.resize(std::min<size_t>(count, slots.size()));
    for (const CK_SLOT_ID slot : slots) {
        CK_TOKEN_INFO info{};
        if (module->C_GetTokenInfo(slot, &info) != CKR_OK || !(info.flags & CKF_TOKEN_INITIALIZED))
            continue;
        // The serial number is a fixed, blank-padded field without a terminating null, so its
        // length must be passed along.
        return identityOfSerial(
            std::string_view(reinterpret_cast<const char*>(info.serialNumber), sizeof info.serialNumber));
    }
    return std::nullopt;
}

struct ReleaseModules {
    void operator()(CK_FUNCTION_LIST** modules) const { p11_kit_modules_release(modules); }
};

} // namespace

std::optional<ETokenIdentity> eTokenIdentity(std::string_view moduleName) {
    // Loading does not initialise the modules. The list ends with a null entry and is released on
    // every way out.
    const std::unique_ptr<CK_FUNCTION_LIST*, ReleaseModules> modules(p11_kit_modules_load(nullptr, 0));
    if (!modules)
        return std::nullopt;
    for (CK_FUNCTION_LIST** module = modules.get(); *module; ++module) {
        // Checked before initialising, so modules that are left out are not started at all.
        if ((p11_kit_module_get_flags(*module) & P11_KIT_MODULE_TRUSTED) || !isNamed(*module, moduleName))
            continue;
        if (p11_kit_module_initialize(*module) != CKR_OK)
            continue;
        const std::optional<ETokenIdentity> identity = firstTokenOf(*module);
        // Finalised before the result is looked at, so the early return below leaves no module
        // initialised. One that failed to initialise never gets here.
        p11_kit_module_finalize(*module);
        if (identity)
            return identity;
    }
    return std::nullopt;
}

} // namespace corvane::devices
