#include "signing_fixture.h"

#include "corvane/base/registry.h"
#include "corvane/com/memory.h"

#include <algorithm>
#include <cstdlib>

namespace corvane::engine::testing {

RecordingTrust::RecordingTrust(int answer) : choice(answer), previous_(SetEngineDialogs(this)) {}

RecordingTrust::~RecordingTrust() {
    SetEngineDialogs(previous_);
}

int RecordingTrust::RunCertificateState(CWnd*, int state, ICertificate*) {
    states.push_back(state);
    return choice;
}

void SigningTest::SetUp() {
    ComTest::SetUp();
    for (const char* module : {"AmbrFields.dll", "AmbrCertificates.dll", "AmbrIS.dll"})
        RegisterServiceModule(module);
    nothingShown = std::make_unique<corvane::testing::ScriptedRunner>();
    world = std::make_unique<corvane::testing::SigningWorld>();
    path = std::filesystem::path(std::getenv("TMPDIR")) / "dana.dmk";
}

void SigningTest::TearDown() {
    world.reset();
    nothingShown.reset();
    ComTest::TearDown();
}

void SigningTest::MakeAndOpen(CCryptData& ink, const corvane::testing::SignerSpec& spec) {
    world->MakeInkmark(spec, path);
    ASSERT_TRUE(ink.Open(path.c_str(), TRUE, nullptr)) << ink.GetLastError();
}

BOOL SigningTest::Sign(CCryptData& ink, std::u16string_view text, const char* password) {
    return ink.SignText(text, password, path.c_str(), nullptr);
}

void SigningTest::Carry(CCryptData& signer, CCryptData& reader) {
    ASSERT_EQ(corvane::testing::LoadEmbeddedState(reader, corvane::testing::SaveEmbeddedState(signer)), S_OK);
}

DWORD SigningTest::LastEvent(CCryptData& ink) {
    CSignEventList* events = ink.GetEventList();
    return events->MoveLast() ? events->GetCurrent()->GetCode() : 0;
}

bool SigningTest::IssuerRegistered() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Certificates\\Corvane\\ISSUER-1", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::u16string TextOfLength(size_t length) {
    std::u16string text(length, u' ');
    for (size_t i = 0; i < length; ++i)
        text[i] = char16_t(u'A' + i % 26 + (i / 26) % 7);
    return text;
}

std::vector<std::vector<BYTE>> SignaturesOf(CCryptData& ink) {
    std::vector<std::vector<BYTE>> signatures;
    CSignHashList* list = ink.GetPieceSignatures();
    for (BOOL more = list->MoveFirst(); more; more = list->MoveNext()) {
        BYTE* bytes = nullptr;
        const DWORD length = list->GetCurrent()->GetData(&bytes);
        signatures.emplace_back(bytes, bytes + length);
    }
    return signatures;
}

void SetSignatures(CCryptData& ink, const std::vector<std::vector<BYTE>>& signatures) {
    CSignHashList* list = ink.GetPieceSignatures();
    list->RemoveAll();
    for (const std::vector<BYTE>& signature : signatures) {
        auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(signature.size()));
        std::copy(signature.begin(), signature.end(), bytes);
        auto* hash = new CHash;
        hash->SetData(bytes, DWORD(signature.size()));
        ASSERT_TRUE(list->Add(hash));
    }
}

} // namespace corvane::engine::testing
