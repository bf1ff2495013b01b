// The issuer as an administration makes one for a user: the engine's own issuer command with the sheet's
// answers given, the request signed with the master's private key, and the engine's command that takes a
// signed certificate into use.
#include "commands.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/testing/definitions_stand_in.h"
#include "headless_runner.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace corvane::inkmark {

namespace {

// The certificate sheet's answers for the issuer `name`, its request going to `crfPath`.
CertSheetResult IssuerSheet(const CertSheetSetup& setup, const std::string& name,
                            const std::string& crfPath) {
    CertSheetResult result;
    result.accepted = TRUE;
    result.info.displayName = name.c_str();
    result.info.ownerName = name.c_str();
    result.info.certificateRole = LoadEngineString(corvane::engine::ids::kIssuerRole);
    corvane::testing::NewCertificateDates(setup.today, result.info);
    result.certificateId.Format("Corvane creator%ld", long(setup.today.GetTime()));
    result.crfPath = crfPath.c_str();
    return result;
}

// Signs the request's certificate with the master's private key blob, in place.
bool SignRequest(const std::string& crfPath, const std::string& masterKeyPath) {
    std::ifstream in(masterKeyPath, std::ios::binary);
    std::vector<BYTE> key{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (key.empty()) {
        PrintError("The master's private key " + masterKeyPath + " cannot be read.");
        return false;
    }
    CSecurityContext context;
    ISecurity* security = nullptr;
    IEnumCertificate* list = nullptr;
    RAW_SIGNDATA* record = nullptr;
    ICertificate* certificate = nullptr;
    bool signedIt = context.GetSecurity(&security) && SUCCEEDED(CreateCertificateList(&list)) &&
                    LoadOneRecordFile(CString(crfPath.c_str()), &record) &&
                    SUCCEEDED(list->SetData(record)) && (certificate = CertificateAt(list, 0)) != nullptr &&
                    SUCCEEDED(certificate->Sign(security, key.data(), ULONG(key.size())));
    if (record) {
        CoTaskMemFree(record->lpData);
        CoTaskMemFree(record);
        record = nullptr;
    }
    signedIt = signedIt && SUCCEEDED(list->GetData(&record, certificate)) &&
               SaveOneRecordFile(CString(crfPath.c_str()), record);
    if (record) {
        CoTaskMemFree(record->lpData);
        CoTaskMemFree(record);
    }
    ReleaseAndClear(&list);
    std::fill(key.begin(), key.end(), BYTE(0));
    if (!signedIt)
        PrintError("The request " + crfPath + " cannot be signed with the master's key.");
    return signedIt;
}

} // namespace

int MakeIssuer(const std::string& masterKeys, const std::string& outFolder, const std::string& name) {
    const std::string crf = (std::filesystem::path(outFolder) / (name + ".crf")).string();
    const std::string prk = (std::filesystem::path(outFolder) / (name + ".prk")).string();
    // The key file is secret: a folder made for it is the owner's alone.
    std::error_code error;
    if (std::filesystem::create_directories(outFolder, error))
        std::filesystem::permissions(outFolder, std::filesystem::perms::owner_all, error);
    if (error) {
        PrintError("The folder " + outFolder + " cannot be made.");
        return kFailed;
    }
    HeadlessRunner runner;
    HeadlessDialogs dialogs;
    dialogs.certificateSheet = [&](const CertSheetSetup& setup) { return IssuerSheet(setup, name, crf); };
    runner.QueueFile(prk);
    if (!CreateIssuerCertificate(FALSE, FALSE, nullptr))
        return kFailed;
    if (!SignRequest(crf, (std::filesystem::path(masterKeys) / "Corvane.privatekey").string()))
        return kFailed;
    runner.QueueFile(crf);
    runner.QueueFile(prk);
    return UseIssuerCertificate() ? kDone : kFailed;
}

} // namespace corvane::inkmark
