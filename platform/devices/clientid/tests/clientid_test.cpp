// "clientid.dll" as the engine calls it: the size query, the access key, and the serial number as the
// processor reports it.
#include "corvane/base/registry.h"
#include "corvane/devices/clientid.h"
#include "processor_serial.h"

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace corvane::devices;

// Loads the built library at run time and finds the function by its export name, as a caller of
// the library does. When an ASSERT in SetUp fails, the test body is skipped but TearDown still
// runs, which is why it checks for a null handle.
class ClientId : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a call.
        library_ = dlopen(CORVANE_CLIENTID, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        getClientId_ = reinterpret_cast<GetClientIdProc>(dlsym(library_, kClientIdExport));
        ASSERT_NE(getClientId_, nullptr);
    }
    void TearDown() override {
        if (library_)
            dlclose(library_);
    }

    // The function is variadic, so the compiler converts nothing to the expected types: the
    // arguments must be exactly the pointer, int and pointer that the library takes out. A size_t
    // length would not match.
    int Read(const std::string& key, int keyLength, unsigned char* buffer) {
        return getClientId_(kClientIdReadSerial, key.c_str(), keyLength, buffer);
    }
    int Read(const std::string& key, unsigned char* buffer) { return Read(key, int(key.size()), buffer); }

    // Returns void because ASSERT needs that. The stored size counts the terminator, so an empty
    // key is a value of one byte.
    static void SetAccessKey(const char* key) {
        HKEY settings = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kTokenSettingsKey, &settings), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(settings, kPsnAccessKeyValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(key),
                                 DWORD(std::strlen(key) + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(settings);
    }

    void* library_ = nullptr;
    GetClientIdProc getClientId_ = nullptr;
};

TEST_F(ClientId, AnswersTheSizeAndRefusesAnyOtherKeyOrCall) {
    EXPECT_EQ(getClientId_(kClientIdQuerySize), kClientIdSerialSize);
    // The library judges the command before it touches further arguments, so a call with none is
    // well defined here.
    EXPECT_EQ(getClientId_(7), kClientIdWrongKey);

    std::array<unsigned char, 12> buffer{};
    const std::string key = kPsnAccessKeyDefault;
    struct Case {
        const char* name;
        std::string key;
        int length;
    };
    // The default key has 20 characters. The first case has the same length and differs in
    // content; the next two present 21 and 19 characters of the right key. The length -1 has to be
    // refused before it is converted to size_t, where it would become huge.
    const Case refused[] = {
        {"another key", "0123456789abcdef0123", 20},
        {"the key with its NUL counted", key, int(key.size()) + 1},
        {"the key cut short", key, int(key.size()) - 1},
        {"a negative length", key, -1},
    };
    for (const Case& c : refused)
        EXPECT_EQ(Read(c.key, c.length, buffer.data()), kClientIdWrongKey) << c.name;
    EXPECT_EQ(getClientId_(kClientIdReadSerial, nullptr, 20, buffer.data()), kClientIdWrongKey);
    EXPECT_EQ(getClientId_(kClientIdReadSerial, key.c_str(), int(key.size()), nullptr), kClientIdWrongKey);
    EXPECT_EQ(buffer, (std::array<unsigned char, 12>{})) << "nothing written for a refused call";
}

TEST_F(ClientId, TheAccessKeySettingReplacesTheDefault) {
    std::array<unsigned char, 12> buffer{};
    SetAccessKey("00112233445566778899");
    EXPECT_EQ(Read(kPsnAccessKeyDefault, buffer.data()), kClientIdWrongKey);
    // With the right key the answer is 12, 0 or -1 depending on the processor, so the test only
    // rules out the refusal.
    EXPECT_NE(Read("00112233445566778899", buffer.data()), kClientIdWrongKey);
    // Leaves the setting empty, so a test that runs later can present the default key again.
    SetAccessKey("");
    EXPECT_NE(Read(kPsnAccessKeyDefault, buffer.data()), kClientIdWrongKey)
        << "an empty setting reads as unset";
}

// Works on given signatures, so every case runs on any machine. For 0x672 the family is the digit
// 6, the model the digit 7, and the last digit plays no part. In the last case the feature bit
// decides before the family is looked at.
TEST(ProcessorSerial, OnlyTheFeatureBitOrAProcessorThatHadTheNumberCounts) {
    using State = ProcessorSerial::State;
    struct Case {
        uint32_t signature;
        bool featureBit;
        State state;
    };
    const Case cases[] = {
        {0x00000672, true, State::Present},    // family 6, model 7, switched on
        {0x00000672, false, State::TurnedOff}, // switched off
        {0x000006B1, false, State::TurnedOff}, // model 11
        {0x00000686, false, State::TurnedOff}, // model 8
        {0x00000665, false, State::Missing},   // model 6: never had one
        {0x000006C0, false, State::Missing},   // model 12
        {0x00090672, false, State::Missing},   // extended model 9: model 0x97
        {0x00000F27, false, State::Missing},   // family 15
        {0x00A60F12, true, State::Present},    // any processor that sets the bit
    };
    for (const Case& c : cases)
        EXPECT_EQ(serialState(c.signature, c.featureBit), c.state) << std::hex << c.signature;
}

// The expectation comes from readProcessorSerial on the same machine, so the test holds on any
// processor: it checks that the state becomes the right answer and that the bytes arrive
// unchanged.
TEST_F(ClientId, WritesWhatTheProcessorReports) {
    std::array<unsigned char, 12> buffer{};
    const int result = Read(kPsnAccessKeyDefault, buffer.data());
    const ProcessorSerial serial = readProcessorSerial();
    switch (serial.state) {
    case ProcessorSerial::State::Missing:
        EXPECT_EQ(result, kClientIdNoSerial);
        break;
    case ProcessorSerial::State::TurnedOff:
        EXPECT_EQ(result, kClientIdSerialOff);
        break;
    case ProcessorSerial::State::Present:
        EXPECT_EQ(result, kClientIdSerialSize);
        EXPECT_EQ(buffer, serial.bytes);
        break;
    }
    if (result != kClientIdSerialSize) {
        EXPECT_EQ(buffer, (std::array<unsigned char, 12>{}));
    }
}

} // namespace
