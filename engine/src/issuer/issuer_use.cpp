// Taking a certificate request file back into use: its certificate, verified against the built-in master
// (an unsigned one only when the user trusts it), is registered as the trusted editor certificate, and the
// issuer's private-key file, proved against it, becomes the issuer's key.
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/services/results.h"
#include "issuer/issuer_common.h"

using namespace corvane::engine;

namespace {

constexpr int kTrustAlways = 1;
constexpr int kStateUnknown = 3;

// Reads the request file into the list, puts the master and its first certificate in the list alone,
// verifies and registers it. The string id of the failure; ids::kDialogCanceled when the user did not trust
// it.
UINT RegisterRequestFile(const CString& path, IEnumCertificate* list, ISecurity* security) {
    TaskRecord loaded;
    if (!LoadOneRecordFile(path, &loaded.record) || FAILED(list->SetData(loaded.record)))
        return ids::kFileNotReadable;
    // The list keeps every certificate it held alive until it goes and releases each once, so the
    // certificate goes back in without a reference of its own, and so does the lent master.
    ICertificate* cert = nullptr;
    ICertificate* master = nullptr;
    if (FAILED(list->GetCertificateByIndex(0, &cert)) || !cert)
        return ids::kCantCreateCertificateList;
    ClearCertificateList(list);
    if (FAILED(list->GetMemMaster(&master)) || !master || FAILED(list->AddCertificate(master)) ||
        FAILED(list->AddCertificate(cert)))
        return ids::kCantCreateCertificateList;

    const HRESULT verified = VerifyIssuerCertificate(cert, master, security);
    if (verified == AMBR_E_CERT_UNSIGNED) {
        // Trust in a certificate nobody signed is the user's to give, for good or not at all.
        if (RunCertificateStateDialog(cert, kStateUnknown, nullptr) != kTrustAlways)
            return ids::kDialogCanceled;
    } else if (FAILED(verified)) {
        return ids::kIssuerCertificateInvalid;
    }
    return RegisterIssuerCertificate(list, cert) ? 0 : ids::kRegistryOperationError;
}

} // namespace

BOOL UseIssuerCertificate() {
    CSecurityContext context;
    if (!SecurityReady(context))
        return FALSE;
    ISecurity* security = nullptr;
    context.GetSecurity(&security);
    context.ClearError();
    CString path;
    if (!ChooseCertificateFile(&path, TRUE))
        return FALSE;
    IEnumCertificate* list = nullptr;
    if (FAILED(CreateCertificateList(&list))) {
        ShowStop(ids::kCantCreateCertificateList);
        return FALSE;
    }
    const UINT error = RegisterRequestFile(path, list, security);
    list->Release();
    if (error) {
        if (error != ids::kDialogCanceled)
            ShowStop(error);
        return FALSE;
    }
    // The key file is proved against the certificate just registered; a cancel keeps the registration.
    CString keyPath;
    if (!ChoosePrivateKeyFile(&keyPath, TRUE, TRUE, &context))
        return FALSE;
    if (!SetIssuerPrivateKeyPath(keyPath)) {
        ShowStop(ids::kRegistryOperationError);
        return FALSE;
    }
    EngineMessageBox(ids::kRegistryUpdated, nullptr, MB_ICONINFORMATION);
    return TRUE;
}
