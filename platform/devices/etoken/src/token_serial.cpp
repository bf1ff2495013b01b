/*
 * Turns a token's serial number text into four identity bytes. Trailing blanks are cut first, and
 * a text with nothing left has no identity. If only hex digits remain they are read as a number
 * and stored low byte first; otherwise the text is hashed and the digest's leading bytes are kept.
 */
#include "corvane/base/hex.h"
#include "corvane/base/little_endian.h"
#include "corvane/devices/etoken.h"

#include <algorithm>
#include <openssl/sha.h>

namespace corvane::devices {

std::optional<ETokenIdentity> identityOfSerial(std::string_view serialNumber) {
    const size_t end = serialNumber.find_last_not_of(' ');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view serial = serialNumber.substr(0, end + 1);
    const bool hex = std::all_of(serial.begin(), serial.end(),
                                 [](char c) { return hexDigitValue(static_cast<unsigned char>(c)) >= 0; });
    ETokenIdentity identity{};
    if (!hex) {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(serial.data()), serial.size(), digest);
        std::copy_n(digest, identity.size(), identity.begin());
        return identity;
    }
    uint32_t value = 0;
    // Eight digits fill the 32 bits: of "783bcbd9ea6b225f" only "ea6b225f" is read, giving
    // 0xEA6B225F.
    for (const char c : serial.substr(serial.size() > 8 ? serial.size() - 8 : 0))
        value = value << 4 | uint32_t(hexDigitValue(static_cast<unsigned char>(c)));
    static_assert(std::tuple_size_v<ETokenIdentity> == sizeof(DWORD));
    storeDword(identity.data(), value);
    return identity;
}

} // namespace corvane::devices
