// Test support for signing: the three servers registered, a signing world of the test's own (masters,
// issuer, signer), the signer's inkmark file, and the signed text's embedded state read into fresh
// inkmark objects as a holder reads it back.
#pragma once

#include "corvane/engine/crypt_data.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/testing/signing_world.h"
#include "service_modules.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane::engine::testing {

inline constexpr const char* kPassword = "Secret 1";

// Answers the certificate-state dialog with a fixed choice and records the states it was asked for.
class RecordingTrust : public CEngineDialogs {
public:
    explicit RecordingTrust(int choice = 0);
    ~RecordingTrust() override;
    int RunCertificateState(CWnd* parent, int state, ICertificate* certificate) override;

    int choice;
    std::vector<int> states;

private:
    CEngineDialogs* previous_;
};

class SigningTest : public ComTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new signer's inkmark file, opened into `ink` as the log-in opens it.
    void MakeAndOpen(CCryptData& ink, const corvane::testing::SignerSpec& spec = {});
    BOOL Sign(CCryptData& ink, std::u16string_view text, const char* password = kPassword);
    // The embedded state of `signer` read into `reader`.
    void Carry(CCryptData& signer, CCryptData& reader);
    // The code of the last history event, 0 with none.
    static DWORD LastEvent(CCryptData& ink);
    static size_t EventCount(CCryptData& ink) { return ink.GetEventList()->GetCount(); }
    // Whether the issuer is registered as a trusted editor.
    static bool IssuerRegistered();

    // Anything shown that a test does not expect fails it.
    std::unique_ptr<corvane::testing::ScriptedRunner> nothingShown;
    std::unique_ptr<corvane::testing::SigningWorld> world;
    std::filesystem::path path;
};

// A text of `length` UTF-16 units that changes from unit to unit.
std::u16string TextOfLength(size_t length);

// The piece signatures an inkmark holds, and the list replaced by `signatures`.
std::vector<std::vector<BYTE>> SignaturesOf(CCryptData& ink);
void SetSignatures(CCryptData& ink, const std::vector<std::vector<BYTE>>& signatures);

// A new key pair of the Security object: the private key (plain), then the public key.
std::pair<std::vector<BYTE>, std::vector<BYTE>> NewKeyPair(ISecurity* security);
// What a signer who holds her signer key can make: a child of the chain's last certificate that holds every
// field of `copied` but the key, which is `publicKey`, signed with `signerKey`.
void AddIssuedCertificate(IEnumCertificate* chain, ICertificate* copied, const std::vector<BYTE>& publicKey,
                          const std::vector<BYTE>& signerKey, ISecurity* security);
// The signatures of `text`'s pieces that a plain private key makes over the sign code `codeOf` gives for
// piece `index` of `count`: the forms signatures had before.
std::vector<std::vector<BYTE>>
SignPiecesOver(ISecurity* security, std::u16string_view text, const std::vector<BYTE>& privateKey,
               const std::function<std::vector<BYTE>(DWORD index, DWORD count)>& codeOf);
// `text` signed in pieces into `ink` with a plain private key, binding what `ink` shows now.
void SignWithKey(CCryptData& ink, std::u16string_view text, const std::vector<BYTE>& privateKey,
                 ISecurity* security);

} // namespace corvane::engine::testing
