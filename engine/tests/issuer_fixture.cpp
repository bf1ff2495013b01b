/*
 * Makes issuer requests through the engine's own creation command with scripted dialogs, then
 * changes them as files. A change loads the request into a fresh certificate list, alters or signs
 * the certificate there, and writes its record back over the same path. SetUp provides the
 * security context and the master private key that signing takes, so the helpers count on it
 * having finished.
 */
#include "issuer_fixture.h"

#include "corvane/base/process.h"
#include "corvane/base/registry.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/mfc/ctime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace corvane::engine::testing {

namespace fs = std::filesystem;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

void IssuerTest::SetUp() {
    ComTest::SetUp();
    for (const char* module : {"AmbrFields.dll", "AmbrCertificates.dll", "AmbrIS.dll"})
        RegisterServiceModule(module);
    // The masters of the test, made with their keys as an organisation makes its own.
    const std::string masters = Temp("test.masters");
    const std::string keys = Temp("master-keys");
    fs::create_directories(keys);
    // The key folder has to exist by now, because the master's private key is read back from it
    // below.
    ASSERT_EQ(corvane::runProgram(CORVANE_MAKE_MASTERS, {masters, keys}), 0u);
    setenv("CORVANE_MASTERS", masters.c_str(), 1);
    masterPrivateKey = FileBytes(keys + "/Corvane.privatekey");
    // FileBytes gives an empty vector for a file it cannot open, so a missing key stops the set-up
    // here instead of surfacing later as a failed signature.
    ASSERT_FALSE(masterPrivateKey.empty());
    context_ = std::make_unique<CSecurityContext>();
    ASSERT_NE(Security(), nullptr);
}

void IssuerTest::TearDown() {
    // The context goes first, so that its COM objects are released while COM is still initialised
    // on this thread.
    context_.reset();
    ComTest::TearDown();
}

std::string IssuerTest::Temp(const std::string& name) {
    return (fs::path(std::getenv("TMPDIR")) / name).string();
}

Bytes IssuerTest::FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void IssuerTest::WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void IssuerTest::FillSheet(ScriptedDialog& sheet, const IssuerAnswers& answers) {
    sheet.SetText(10030, answers.displayName);
    sheet.SetText(10036, answers.ownerName);
    sheet.SetText(10034, answers.eMail);
    sheet.SetText(10035, answers.organization);
    sheet.SetText(10012, answers.title);
}

BOOL IssuerTest::CreateIssuer(const std::string& crfPath, const std::string& prkPath, BOOL registerIt,
                              const IssuerAnswers& answers) {
    // All expectations are queued before the call, in the order sheet, certificate file, key file.
    // The sheet's lambda holds `answers` by reference, which is sound because the runner does not
    // outlive this function.
    ScriptedRunner runner;
    runner.ExpectDialog(61554, [&](ScriptedDialog& sheet) {
        FillSheet(sheet, answers);
        sheet.Click(IDOK);
    });
    runner.ExpectFile(crfPath);
    runner.ExpectFile(prkPath);
    return CreateIssuerCertificate(registerIt, FALSE, nullptr);
}

// The caller must hold the returned list for as long as it uses `*cert`, which is not released
// separately.
ComPtr<IEnumCertificate> IssuerTest::LoadRequest(const std::string& crfPath, ICertificate** cert) {
    ComPtr<IEnumCertificate> list;
    EXPECT_EQ(CreateCertificateList(list.put()), S_OK);
    RAW_SIGNDATA* record = nullptr;
    EXPECT_TRUE(LoadOneRecordFile(CString(crfPath.c_str()), &record)) << crfPath;
    if (record) {
        EXPECT_EQ(list->SetData(record), S_OK);
        // The data block is freed before the record, since the pointer to it lies inside the
        // record.
        CoTaskMemFree(record->lpData);
        CoTaskMemFree(record);
    }
    *cert = nullptr;
    EXPECT_EQ(list->GetCertificateByIndex(0, cert), S_OK);
    return list;
}

void IssuerTest::SaveRequest(IEnumCertificate* list, ICertificate* cert, const std::string& crfPath) {
    RAW_SIGNDATA* record = nullptr;
    ASSERT_EQ(list->GetData(&record, cert), S_OK);
    // EXPECT rather than ASSERT, so a failed save still reaches the two frees.
    EXPECT_TRUE(SaveOneRecordFile(CString(crfPath.c_str()), record));
    CoTaskMemFree(record->lpData);
    CoTaskMemFree(record);
}

void IssuerTest::SignAsAdministration(const std::string& crfPath) {
    ICertificate* cert = nullptr;
    const ComPtr<IEnumCertificate> list = LoadRequest(crfPath, &cert);
    ASSERT_NE(cert, nullptr);
    ASSERT_EQ(cert->Sign(Security(), masterPrivateKey.data(), ULONG(masterPrivateKey.size())), S_OK);
    SaveRequest(list.get(), cert, crfPath);
}

void IssuerTest::Backdate(const std::string& crfPath, int days) {
    ICertificate* cert = nullptr;
    const ComPtr<IEnumCertificate> list = LoadRequest(crfPath, &cert);
    ASSERT_NE(cert, nullptr);
    // Whole days in seconds: 31 days take off 31 * 86400 = 2678400. Widening `days` first keeps
    // the product out of int arithmetic.
    const DWORD validFrom = DWORD(CTime::GetCurrentTime().GetTime() - time_t(days) * 86400);
    ASSERT_TRUE(SetCertFieldDword(cert, "Valid From Date:", validFrom));
    SaveRequest(list.get(), cert, crfPath);
}

ISecurity* IssuerTest::Security() {
    ISecurity* security = nullptr;
    context_->GetSecurity(&security);
    return security;
}

void IssuerTest::SetSystemCertificateFlag(BYTE flag) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Imported System Certificate", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A failure here is recorded without returning, so the key is still closed.
    EXPECT_EQ(RegSetValueExA(key, "Is System Certificate", 0, REG_BINARY, &flag, 1), ERROR_SUCCESS);
    RegCloseKey(key);
}

BYTE IssuerTest::SystemCertificateFlag() {
    // Asks the engine rather than the registry, so tests see the flag as the engine reads it.
    return IsSystemCertificateImported();
}

} // namespace corvane::engine::testing
