// A trusted editor certificate's two registry values: which display names can sit beside "Name", and a
// write that does not read back as written is reported.
#include "corvane/services/common/trust_values.h"

#include <gtest/gtest.h>

using namespace corvane::services;

namespace {

std::vector<BYTE> valueOf(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::vector<BYTE> bytes(size);
    RegQueryValueExA(key, name, nullptr, &type, bytes.data(), &size);
    return bytes;
}

TEST(TrustValues, RegistryNamesIgnoreCaseSoNoDisplayNameMayBeName) {
    for (const char* name : {"Name", "NAME", "name", "nAmE"})
        EXPECT_FALSE(displayNameFitsTrustKey(name)) << name;
    for (const char* name : {"Names", "Name ", "", "N\xE0me", "Alice"})
        EXPECT_TRUE(displayNameFitsTrustKey(name)) << name;
}

TEST(TrustValues, BothValuesAreWrittenAndWhatDoesNotReadBackFails) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Trust values test", &key), ERROR_SUCCESS);
    const std::vector<BYTE> record = {'T', 'A', 'B', 'A', 'K', 0, 1, 2};
    for (bool withZero : {false, true}) {
        SCOPED_TRACE(withZero);
        ASSERT_TRUE(writeTrustedValues(key, "Editor", record, withZero));
        EXPECT_EQ(valueOf(key, "Editor"), record);
        std::vector<BYTE> name = {'E', 'd', 'i', 't', 'o', 'r'};
        if (withZero)
            name.push_back(0);
        EXPECT_EQ(valueOf(key, kTrustedNameValue), name);
    }
    // Written regardless of the rule, the record overwrites "Name" (or the name the record): the check
    // that follows the writes finds it.
    EXPECT_FALSE(writeTrustedValues(key, "nAmE", record, true));
    RegCloseKey(key);
}

} // namespace
