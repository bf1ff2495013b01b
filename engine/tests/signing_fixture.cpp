/*
 * Gives the signing tests a signer to work with and the tools to build states that ordinary
 * signing does not make. SigningTest sets up the service modules and a signing world for each
 * test; its helpers then take an inkmark from a file through signing into a second engine object.
 * The free functions work one level lower, on the piece signatures, the certificate chain and the
 * keys. They change the objects they are given, so a test that still needs the genuine state
 * carries it over first.
 */
#include "signing_fixture.h"

#include "corvane/base/registry.h"
#include "corvane/com/memory.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/piece_signing.h"
#include "corvane/engine/service_objects.h"
#include "corvane/services/common/text_pieces.h"

#include <algorithm>
#include <cstdlib>

namespace corvane::engine::testing {

// Installs itself as the engine's dialogs and keeps the ones it replaced, which the destructor
// puts back. Two of these have to be destroyed in the reverse order of their making, or the wrong
// dialogs stay installed.
RecordingTrust::RecordingTrust(int answer) : choice(answer), previous_(SetEngineDialogs(this)) {}

RecordingTrust::~RecordingTrust() {
    SetEngineDialogs(previous_);
}

// Answers with the preset choice without showing anything, and keeps the state so that a test can
// check what was asked.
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

// Gives 0 when there are no events, and leaves the list's current position on the last one.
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
    // The second term shifts each row of 26 by one, so the text repeats after 182 characters and
    // not after 26. As 32000 is no multiple of 182, the second piece is not a copy of the first:
    // it starts with Z (20 + 5 after A), the first with A.
    for (size_t i = 0; i < length; ++i)
        text[i] = char16_t(u'A' + i % 26 + (i / 26) % 7);
    return text;
}

// The bytes are copied out, so the result stays valid after the list is emptied or signed anew.
// Reading moves the list's current position.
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
        // The buffer comes from the task allocator and goes to the hash, and the hash goes to the
        // list; neither is freed here.
        auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(signature.size()));
        std::copy(signature.begin(), signature.end(), bytes);
        auto* hash = new CHash;
        hash->SetData(bytes, DWORD(signature.size()));
        ASSERT_TRUE(list->Add(hash));
    }
}

std::pair<std::vector<BYTE>, std::vector<BYTE>> NewKeyPair(ISecurity* security) {
    BYTE* privateKey = nullptr;
    BYTE* publicKey = nullptr;
    ULONG privateLength = 0;
    ULONG publicLength = 0;
    EXPECT_EQ(security->GenerateKeyPair(&privateKey, &privateLength, &publicKey, &publicLength), S_OK);
    std::pair<std::vector<BYTE>, std::vector<BYTE>> pair{{privateKey, privateKey + privateLength},
                                                         {publicKey, publicKey + publicLength}};
    CoTaskMemFree(privateKey);
    CoTaskMemFree(publicKey);
    return pair;
}

void AddIssuedCertificate(IEnumCertificate* chain, ICertificate* copied, const std::vector<BYTE>& publicKey,
                          const std::vector<BYTE>& signerKey, ISecurity* security) {
    ICertificate* issued = nullptr;
    // The new certificate hangs under the last one, so each call makes the chain one longer.
    ASSERT_EQ(chain->CreateChild(LastCertificate(chain), &issued), S_OK);
    ULONG fields = 0;
    ASSERT_EQ(copied->GetFieldCount(&fields), S_OK);
    for (ULONG i = 0; i < fields; ++i) {
        FIELD_MEDIUM* value = nullptr;
        LPWSTR name = nullptr;
        ASSERT_EQ(copied->GetFieldByIndex(i, &value, &name), S_OK);
        // A field the new certificate already has is overwritten; AddField is tried when setting
        // it fails.
        const HRESULT set = issued->SetFieldByName(name, value);
        EXPECT_TRUE(SUCCEEDED(set) || SUCCEEDED(issued->AddField(name, value)));
        if (value->field_type == FT_WCHAR)
            CoTaskMemFree(value->pwStringData);
        if (value->field_type == FT_LPBYTE)
            CoTaskMemFree(value->lpBuffer);
        CoTaskMemFree(value);
        CoTaskMemFree(name);
    }
    // The key fields are replaced after the copying, which would otherwise put the copied
    // certificate's key back, and signing comes last so that it covers the final values.
    ASSERT_TRUE(SetCertFieldDword(issued, "Public key length", DWORD(publicKey.size())) &&
                SetCertFieldBytes(issued, "Public Key", publicKey.data(), DWORD(publicKey.size())));
    ASSERT_EQ(issued->Sign(security, const_cast<BYTE*>(signerKey.data()), ULONG(signerKey.size())), S_OK);
}

std::vector<std::vector<BYTE>>
SignPiecesOver(ISecurity* security, std::u16string_view text, const std::vector<BYTE>& privateKey,
               const std::function<std::vector<BYTE>(DWORD index, DWORD count)>& codeOf) {
    const auto pieces = corvane::services::CutTextPieces(text);
    std::vector<std::vector<BYTE>> signatures;
    for (DWORD index = 0; index < pieces.size(); ++index) {
        std::vector<BYTE> code = codeOf(index, DWORD(pieces.size()));
        // SignText takes a pointer without a length, and a view into the text is not terminated at
        // the piece's end, so each piece is copied into a string of its own.
        std::u16string piece(text.substr(pieces[index].offset, pieces[index].length));
        std::vector<BYTE> key = privateKey;
        BYTE* signature = nullptr;
        ULONG length = 0;
        EXPECT_EQ(security->SignText(nullptr, piece.data(), key.data(), ULONG(key.size()), code.data(),
                                     ULONG(code.size()), &signature, &length),
                  S_OK);
        signatures.emplace_back(signature, signature + length);
        CoTaskMemFree(signature);
    }
    return signatures;
}

// Signs through the engine's own SignTextInPieces with the font and shown digest of ink, so the
// key is the one thing chosen by the test; no password or inkmark file is involved.
void SignWithKey(CCryptData& ink, std::u16string_view text, const std::vector<BYTE>& privateKey,
                 ISecurity* security) {
    CFontInfo font;
    ASSERT_TRUE(ink.GetFontData(&font));
    ASSERT_TRUE(SignTextInPieces(text, font.fontBytes, font.fontLength, privateKey.data(),
                                 DWORD(privateKey.size()), ink.GetShownDigest(), ink.GetPieceSignatures(),
                                 security));
}

} // namespace corvane::engine::testing
