// Test support for the issuer's certificate and key: the three servers registered, a master pair of the
// test's own in CORVANE_MASTERS with the "Corvane" master's private key at hand (as the administration
// keeps it), the engine's certificate dialogs as stand-ins, and a user's run of the issuer commands.
#pragma once

#include "corvane/com/unknown.h"
#include "corvane/services/certificates.h"
#include "corvane/testing/scripted_runner.h"
#include "dialog_stand_ins.h"
#include "record_bytes.h"
#include "service_modules.h"

#include <memory>
#include <string>

namespace corvane::engine::testing {

// What a user types into the certificate sheet.
struct IssuerAnswers {
    std::string displayName = "Alice Issuer";
    std::string ownerName = "Alice Smith";
    std::string eMail = "alice@example.org";
    std::string organization = "Example Ltd";
    std::string title = "Editor";
};

class IssuerTest : public ComTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path in the test's temporary folder.
    static std::string Temp(const std::string& name);
    static Bytes FileBytes(const std::string& path);
    static void WriteFileBytes(const std::string& path, const Bytes& bytes);

    // The certificate sheet's edits filled with `answers`.
    static void FillSheet(corvane::testing::ScriptedDialog& sheet, const IssuerAnswers& answers);
    // CreateIssuerCertificate(registerIt, 0, none) as a user runs it: the sheet saved to `crfPath`, the key
    // file saved to `prkPath`.
    BOOL CreateIssuer(const std::string& crfPath, const std::string& prkPath, BOOL registerIt,
                      const IssuerAnswers& answers = {});

    // The certificate of a request file, in a list of its own (which keeps it).
    ComPtr<IEnumCertificate> LoadRequest(const std::string& crfPath, ICertificate** cert);
    void SaveRequest(IEnumCertificate* list, ICertificate* cert, const std::string& crfPath);
    // Signs the request file's certificate with the test masters' "Corvane" key, as the administration
    // does before sending it back.
    void SignAsAdministration(const std::string& crfPath);
    // Moves the request's "Valid From Date:" `days` into the past (an unsigned request keeps no signature
    // that this would break).
    void Backdate(const std::string& crfPath, int days);

    // The Security object of a context of the test's own.
    ISecurity* Security();
    void SetSystemCertificateFlag(BYTE flag);
    BYTE SystemCertificateFlag();

    StandInDialogs dialogs;
    Bytes masterPrivateKey;

private:
    std::unique_ptr<CSecurityContext> context_;
};

} // namespace corvane::engine::testing
