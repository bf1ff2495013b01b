/*
 * Stores two registry values under one key, the display name under kTrustedNameValue and the
 * record under the display name, then reads both back and succeeds only if they match. Value names
 * ignore case in the registry, so a separate check tells whether a display name would fall on the
 * fixed name.
 */
#include "corvane/services/common/trust_values.h"

#include "corvane/base/text.h"

#include <algorithm>
#include <vector>

namespace corvane::services {

namespace {

bool writeValue(HKEY key, const std::string& name, std::span<const BYTE> bytes) {
    return RegSetValueExA(key, name.c_str(), 0, REG_BINARY, bytes.data(), DWORD(bytes.size())) ==
           ERROR_SUCCESS;
}

bool readsBack(HKEY key, const std::string& name, std::span<const BYTE> written) {
    // One byte more than was written, so that a longer value does not pass as the same.
    std::vector<BYTE> bytes(written.size() + 1);
    DWORD type = 0;
    DWORD size = DWORD(bytes.size());
    return RegQueryValueExA(key, name.c_str(), nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS &&
           type == REG_BINARY && size == written.size() &&
           std::equal(written.begin(), written.end(), bytes.begin());
}

} // namespace

bool displayNameFitsTrustKey(const std::string& displayName) {
    return upperAnsi(displayName) != upperAnsi(kTrustedNameValue);
}

bool writeTrustedValues(HKEY key, const std::string& displayName, std::span<const BYTE> record,
                        bool nameWithZero) {
    // With nameWithZero the span takes in the terminator of c_str(), so "Editor" is stored as 7
    // bytes instead of 6.
    const std::span<const BYTE> name(reinterpret_cast<const BYTE*>(displayName.c_str()),
                                     displayName.size() + (nameWithZero ? 1 : 0));
    // Both writes come before either read: if the two names are one value, the second write
    // replaces the first, and only a later read shows it.
    return writeValue(key, kTrustedNameValue, name) && writeValue(key, displayName, record) &&
           readsBack(key, kTrustedNameValue, name) && readsBack(key, displayName, record);
}

} // namespace corvane::services
