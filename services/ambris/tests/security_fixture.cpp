/*
 * Makes Security objects for the tests and runs key records and buffers through them, moving
 * task-memory results into vectors so that a test has nothing to free. Objects are made against
 * the fixture's module, whose count must be back at 0 in TearDown; a test that keeps one in a
 * member has to reset it before that.
 */
#include "security_fixture.h"

namespace corvane::services::testing {

Bytes takeTask(BYTE* bytes, ULONG length) {
    Bytes copy(bytes, bytes + length);
    CoTaskMemFree(bytes);
    return copy;
}

ComPtr<ISecurity> SecurityObject::make() {
    ComPtr<ISecurity> security;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((makeObject<ISecurity, CSecurity>(security, &module)), S_OK);
    return security;
}

void SecurityObject::TearDown() {
    EXPECT_EQ(module.count(), 0);
}

std::pair<ComPtr<ISecurity>, Bytes> SecurityObject::withKeys() {
    auto security = make();
    EXPECT_EQ(security->CreateData(ALL_SECURITY_DATA), S_OK);
    RAW_SIGNDATA record{};
    EXPECT_EQ(security->GetData(ALL_SECURITY_DATA, &record), S_OK);
    return {security, takeTask(record.lpData, record.dwSize)};
}

ComPtr<ISecurity> SecurityObject::restored(const Bytes& record) {
    auto security = make();
    Bytes copy = record;
    RAW_SIGNDATA data{ULONG(copy.size()), copy.data(), 0};
    EXPECT_EQ(security->SetData(ALL_SECURITY_DATA, &data), S_OK);
    return security;
}

std::vector<Bytes> cipher(ISecurity* security, bool encipher, std::vector<Bytes> buffers,
                          const char16_t* password, HRESULT expected) {
    std::vector<BYTE*> in, out(buffers.size());
    std::vector<ULONG> inLengths, outLengths(buffers.size());
    for (auto& b : buffers) {
        in.push_back(b.data());
        inLengths.push_back(ULONG(b.size()));
    }
    // The copy supplies the writable pointer the call takes. A null password stays null, while an
    // empty one is passed as an empty string.
    std::u16string pass = password ? password : u"";
    LPWSTR passArg = password ? pass.data() : nullptr;
    const HRESULT hr = encipher ? security->EncryptData(passArg, nullptr, 0, ULONG(buffers.size()), in.data(),
                                                        inLengths.data(), out.data(), outLengths.data())
                                : security->DecryptData(passArg, nullptr, 0, ULONG(buffers.size()), in.data(),
                                                        inLengths.data(), out.data(), outLengths.data());
    EXPECT_EQ(hr, expected);
    std::vector<Bytes> result;
    // Outputs left null are skipped, so a refused call gives an empty result.
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i])
            result.push_back(takeTask(out[i], outLengths[i]));
    return result;
}

} // namespace corvane::services::testing
