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
#include <memory>
#include <string>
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

} // namespace corvane::engine::testing
