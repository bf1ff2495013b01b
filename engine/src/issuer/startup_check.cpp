// The editor's start-up check: can this user save inkmarks? Either a flagged system certificate passes
// its self-test, or the trusted editor certificates, the key path, the issuer's key and certificate and a
// full chain are all there; otherwise the Cannot-save dialog offers the ways out, and only its Exit ends
// the program. Nothing found here stays loaded.
#include "context/task_secret.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/system_certificate.h"

#include <memory>

using namespace corvane::engine;

namespace {

// Runs the Cannot-save dialog; 1 unless the user chose Exit.
BOOL AskHowToGoOn(CSecurityContext* context) {
    return EngineDialogs().RunCannotSave(nullptr, context) != IDCANCEL;
}

// Tells the user that the flagged system certificate cannot be used and the own certificates are tried.
void ReportUnusableSystemCertificate(HRESULT hr) {
    const CString text = CertificateErrorText(hr);
    if (text.IsEmpty()) {
        MessageBoxById(ids::kSystemCertificateMissing, MB_ICONEXCLAMATION, TRUE, 0);
        return;
    }
    MessageBoxByText(text + " " + LoadEngineString(ids::kLoadingOwnCertificates), MB_ICONEXCLAMATION, TRUE,
                     0);
}

// The own issuer credentials, each tested only when the one before held.
bool OwnCredentialsHold(IEnumCertificate* list, CSecurityContext& context) {
    if (!HasTrustedEditorCertificates())
        return false;
    CString keyPath;
    if (!GetIssuerPrivateKeyPath(&keyPath) || keyPath.IsEmpty())
        return false;
    ISecurity* security = nullptr;
    context.GetSecurity(&security);
    CString id;
    TaskSecret key;
    const BOOL loaded = LoadIssuerKeyAndCertificate(keyPath, list, security, &id, &key.bytes, &key.length);
    ULONG count = 0;
    return loaded && SUCCEEDED(list->GetCertificatesCount(&count)) && count >= 2;
}

} // namespace

BOOL CheckIssuerCredentials() {
    auto context = std::make_unique<CSecurityContext>();
    IEnumCertificate* list = nullptr;
    if (!context->IsSecurityValid() || FAILED(CreateCertificateList(&list))) {
        context.reset();
        return AskHowToGoOn(nullptr);
    }
    if (IsSystemCertificateImported()) {
        const HRESULT hr = CheckImportedSystemCertificate(list);
        if (SUCCEEDED(hr)) {
            list->ClearAll();
            list->Release();
            return TRUE;
        }
        ReportUnusableSystemCertificate(hr);
    }
    const BOOL result = OwnCredentialsHold(list, *context) ? TRUE : AskHowToGoOn(context.get());
    context.reset();
    ClearCertificateList(list);
    list->Release();
    return result;
}
