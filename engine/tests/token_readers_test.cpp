// The readers of this computer's tokens: the processor serial number through the tests' own
// "clientid.dll", the product ID, demo value and station from a machine-id file of the test's own, and
// the event texts that carry them.
#include "corvane/base/module.h"
#include "corvane/base/registry.h"
#include "corvane/devices/clientid.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "token_fixtures.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// The key is opened if it exists and created if not. A failing ASSERT leaves only this helper, so
// the calling test goes on.
void SetTokenSetting(const char* value, DWORD type, const BYTE* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Tokens", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, value, 0, type, data, size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetTokenText(const char* value, const char* text) {
    SetTokenSetting(value, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(std::strlen(text) + 1));
}

void SetTokenDword(const char* value, DWORD dword) {
    const BYTE bytes[4] = {BYTE(dword), BYTE(dword >> 8), BYTE(dword >> 16), BYTE(dword >> 24)};
    SetTokenSetting(value, REG_DWORD, bytes, 4);
}

// The program folder the reader is pointed at, holding one of the tests' "clientid.dll" files.
class ProcessorSerial : public ::testing::Test {
protected:
    // sources_ was constructed before SetUp runs, so it has saved the former folder and puts it
    // back when the fixture goes. The folder ends in a slash because Install appends the library
    // name directly.
    void SetUp() override {
        folder_ = TempFolder() + "/program/";
        std::filesystem::create_directories(folder_);
        CurrentTokenSources().processorSerialFolder = folder_;
    }

    std::string Install(const char* plugin) {
        const std::string path = folder_ + corvane::devices::kClientIdLibrary;
        std::filesystem::copy_file(plugin, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    std::string folder_;
    ScopedTokenSources sources_;
};

// A reason of -1 means the reader wrote none, a keyLength of -1 that the library was given no key.
struct ReadResult {
    BOOL ok = FALSE;
    Bytes value;
    int reason = -1;
    int keyLength = -1;
    std::string key;
};

// Once the reader has freed the library nothing holds it (a sanitizer build keeps it mapped anyway).
void expectFreed(const std::string& path) {
    // RTLD_NOLOAD gives a handle only if the library is still loaded, so null shows that the last
    // reference is gone.
    if (!corvane::freedModulesStayMapped())
        EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the reader freed the library";
}

// Scripts the installed library through the test's own handle, reads through the engine, and checks
// that the engine let go of the library.
ReadResult ReadScripted(const std::string& path, int size, int result, const std::string& serial,
                        BOOL adding) {
    ReadResult read;
    // Opened before the engine reads, so that the engine's own load of this path shares the same
    // mapped library and sees the script. Closing it earlier would lose the scripted state and the
    // recorded key.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (!handle)
        return read;
    const auto script =
        reinterpret_cast<void (*)(int, int, const char*, int)>(dlsym(handle, "ScriptClientId"));
    const auto received = reinterpret_cast<int (*)(char*, int)>(dlsym(handle, "ReceivedKey"));
    script(size, result, serial.data(), int(serial.size()));
    BYTE* value = nullptr;
    int length = 0;
    read.ok = GetProcessorSerialNumber(&value, &length, &read.reason, adding);
    read.value = TakeTask(value, read.ok ? size_t(length) : 0);
    char key[64];
    read.keyLength = received(key, sizeof key);
    read.key = key;
    // The test's own reference must go first, or the check for a freed library would find this
    // one.
    dlclose(handle);
    expectFreed(path);
    return read;
}

// The script sets the size the library reports and the result of its read. A size of 0 stops
// before the read; results of -1 and 0 give different reasons when adding than when checking. A
// result of -7 fails with reason 0, the same reason as a good read, so only the return value tells
// them apart.
TEST_F(ProcessorSerial, ReasonsOverTheTestLibraries) {
    const std::string path = Install(CORVANE_SCRIPTED_CLIENTID);
    const std::string serial = "ABCDEFGHIJKL";
    struct Case {
        const char* name;
        int size;
        int result;
        BOOL adding;
        BOOL ok;
        int reason;
    };
    const Case cases[] = {
        {"size 0", 0, 12, FALSE, FALSE, int(ids::kPsnFailed)},
        {"wrong key", 12, -2, TRUE, FALSE, int(ids::kPsnFailed)},
        {"no serial number, checking", 12, -1, FALSE, FALSE, int(ids::kPsnFailed)},
        {"no serial number, adding", 12, -1, TRUE, FALSE, int(ids::kPsnNeedsProcessor)},
        {"turned off, checking", 12, 0, FALSE, FALSE, int(ids::kPsnTurnedOff)},
        {"turned off, adding", 12, 0, TRUE, FALSE, int(ids::kPsnTurnedOffWhileAdding)},
        {"another failure", 12, -7, TRUE, FALSE, 0},
        {"read", 12, 12, FALSE, TRUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult read = ReadScripted(path, c.size, c.result, serial, c.adding);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.reason, c.reason);
        EXPECT_EQ(read.value, c.ok ? Ascii(serial.c_str()) : Bytes());
        if (c.size < 1) {
            EXPECT_EQ(read.keyLength, -1) << "no read without a size";
        }
    }
}

// Without a setting the default key is passed with length 20. The registry text feedface is stored
// as 9 bytes with its NUL, yet the library gets length 8.
TEST_F(ProcessorSerial, TheAccessKeyReachesTheLibraryWithoutItsNul) {
    const std::string path = Install(CORVANE_SCRIPTED_CLIENTID);
    ReadResult read = ReadScripted(path, 12, 12, "ABCDEFGHIJKL", FALSE);
    EXPECT_EQ(read.key, corvane::devices::kPsnAccessKeyDefault);
    EXPECT_EQ(read.keyLength, 20);

    SetTokenText("PSN Access Key", "feedface");
    read = ReadScripted(path, 12, 12, "ABCDEFGHIJKL", FALSE);
    EXPECT_EQ(read.key, "feedface");
    EXPECT_EQ(read.keyLength, 8);
}

TEST_F(ProcessorSerial, AMissingLibraryOrExport) {
    BYTE* value = nullptr;
    int length = 0;
    int reason = 0;
    // This test has installed no library yet, so loading it is the step that fails.
    EXPECT_FALSE(GetProcessorSerialNumber(&value, &length, &reason, FALSE));
    EXPECT_EQ(reason, int(ids::kPsnStep1));

    // This library loads but lacks the export; the reader must still free it on that way out and
    // leave value null.
    const std::string path = Install(CORVANE_CLIENTID_WITHOUT_EXPORT);
    EXPECT_FALSE(GetProcessorSerialNumber(&value, &length, &reason, FALSE));
    EXPECT_EQ(reason, int(ids::kPsnStep2));
    EXPECT_EQ(value, nullptr);
    expectFreed(path);
}

class MachineTokens : public ::testing::Test {
protected:
    ScopedTokenSources sources_;
};

TEST_F(MachineTokens, ProductIdDemoValueAndStation) {
    const corvane::MachineIdentity identity = UseMachineIdFile("0123456789abcdef0123456789abcdef", 5);
    BYTE* value = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(GetWindowsProductId(&value, &length));
    const Bytes productId = TakeTask(value, length);
    ASSERT_EQ(productId.size(), 24u) << "23 characters and the NUL";
    EXPECT_EQ(productId.back(), 0);
    EXPECT_EQ(std::string(productId.begin(), productId.end() - 1), identity.productId);

    // The order matters: the first row runs before this test writes a setting, and a setting stays
    // for the rows after it. Only the low byte counts, so 0x1234 gives 0x34, while 0x1200 gives 0
    // and falls back to 0x5C.
    const struct {
        const char* name;
        std::optional<DWORD> setting;
        BYTE mask;
    } masks[] = {
        {"the default", std::nullopt, 0x5C},
        {"the low byte of the setting", 0x1234, 0x34},
        {"0 reads as the default", 0x1200, 0x5C},
    };
    for (const auto& m : masks) {
        if (m.setting)
            SetTokenDword("PSN-Demo Mask", *m.setting);
        ASSERT_TRUE(GetPsnDemoToken(&value, &length)) << m.name;
        const Bytes demo = TakeTask(value, length);
        ASSERT_EQ(demo.size(), productId.size()) << m.name;
        // The NUL is masked too: with 0x5C the last byte is 0x5C.
        for (size_t i = 0; i < demo.size(); ++i)
            EXPECT_EQ(demo[i], productId[i] ^ m.mask) << m.name << " byte " << i;
    }

    CString station;
    ASSERT_TRUE(GetSigningStationId(station));
    // The station text is the identity's station id, two blanks and the file's modification time
    // in seconds, here 5.
    EXPECT_EQ(station.str(), identity.stationId + "  5");
    EXPECT_NE(identity.stationId, identity.productId);
    EXPECT_EQ(station.str().find(identity.productId), std::string::npos);
    EXPECT_EQ(station.str().find("0123456789abcdef"), std::string::npos);
}

// -86400 is one day before 1 January 1970. Printed as an unsigned 32-bit number it would read
// 4294880896.
TEST_F(MachineTokens, AnInstallationDateBefore1970IsSigned) {
    const corvane::MachineIdentity identity = UseMachineIdFile("fedcba9876543210fedcba9876543210", -86400);
    CString station;
    ASSERT_TRUE(GetSigningStationId(station));
    EXPECT_EQ(station.str(), identity.stationId + "  -86400");
}

// With an empty optional as machine identity each reader fails: the value pointer stays null and
// texts are emptied, not left stale.
TEST_F(MachineTokens, NoMachineIdentityReadsNothing) {
    CurrentTokenSources().machine = [] { return std::optional<corvane::MachineIdentity>(); };
    BYTE* value = nullptr;
    DWORD length = 0;
    EXPECT_FALSE(GetWindowsProductId(&value, &length));
    EXPECT_FALSE(GetPsnDemoToken(&value, &length));
    EXPECT_EQ(value, nullptr);
    CString station("stale");
    EXPECT_FALSE(GetSigningStationId(station));
    EXPECT_TRUE(station.IsEmpty());
    // A new list has flag bit 0 set, which allows this event text, so the failure comes from the
    // missing identity.
    CCardNumberList list;
    CString text("stale");
    EXPECT_FALSE(list.GetProductIdEventText(0, text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(MachineTokens, TheProductIdEventTextCarriesTheStation) {
    const corvane::MachineIdentity identity = UseMachineIdFile("0123456789abcdef0123456789abcdef", 5);
    CCardNumberList list;
    CString text;
    // The first argument holds the types already found. The text carries just the station id,
    // without the date that GetSigningStationId adds.
    EXPECT_TRUE(list.GetProductIdEventText(TOKEN_SMARTCARD, text));
    EXPECT_EQ(text.str(), "Windows Product ID:" + identity.stationId);
    EXPECT_FALSE(list.GetProductIdEventText(TOKEN_SMARTCARD | TOKEN_PRODUCT_ID, text))
        << "the product ID was found already";
    EXPECT_TRUE(text.IsEmpty());
    list.SetFlags(0);
    EXPECT_FALSE(list.GetProductIdEventText(0, text)) << "\"Show Windows Product ID in events\" is off";
}

} // namespace
