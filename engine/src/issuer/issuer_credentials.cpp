// The issuer's credentials for making and renewing inkmarks.
#include "issuer/issuer_credentials.h"

#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/system_certificate.h"

namespace corvane::engine {

namespace {

// The imported system certificate's chain in `list` when it proves itself; otherwise its failure is
// shown and 0 returned.
BOOL UseSystemCertificate(IEnumCertificate* list) {
    // The check works on the caller's list, so after a failure the list may hold part of a chain;
    // LoadIssuerCredentials clears it before going on.
    const HRESULT hr = CheckImportedSystemCertificate(list);
    if (SUCCEEDED(hr))
        return TRUE;
    // An empty text means that the result lies outside the certificate range, so the general
    // message is shown instead.
    const CString reason = CertificateErrorText(hr);
    if (reason.IsEmpty())
        MessageBoxById(ids::kSystemCertificateMissing, MB_ICONEXCLAMATION, TRUE, 0);
    else
        MessageBoxByText(reason + " " + LoadEngineString(ids::kLoadingOwnCertificates), MB_ICONEXCLAMATION,
                         TRUE, 0);
    return FALSE;
}

} // namespace

void LoadIssuerCredentials(IEnumCertificate* list, CSecurityContext& context, ISecurity* security,
                           SystemCertificateStep systemCertificate, IssuerCredentials& out) {
    // On this way out no key is loaded and the key path is not read from the settings; callers
    // tell the case by isX509.
    if (systemCertificate == SystemCertificateStep::Try && IsSystemCertificateImported() &&
        UseSystemCertificate(list)) {
        out.isX509 = TRUE;
        return;
    }
    // The first round tries the path from the settings silently and asks only when there is none.
    // The loop ends in two ways: a load that succeeds or a cancelled chooser.
    bool asking = !GetIssuerPrivateKeyPath(&out.keyPath) || out.keyPath.IsEmpty();
    for (;;) {
        // Each round starts clean: a failed load may already have added the master or the issuer
        // certificate, and a refused file in the chooser leaves its error in the context.
        ClearCertificateList(list);
        context.ClearError();
        if (!asking) {
            BYTE* key = nullptr;
            DWORD length = 0;
            const BOOL loaded =
                LoadIssuerKeyAndCertificate(out.keyPath, list, security, &out.certificateId, &key, &length);
            // The key read is ours whatever the answer.
            out.key.bytes = key;
            out.key.length = length;
            if (loaded)
                return;
            // The key must go before the next round overwrites the pointer, or its memory would be
            // lost.
            out.key.Free();
            asking = true;
        }
        if (!ChoosePrivateKeyFile(&out.keyPath, TRUE, TRUE, &context)) {
            context.SetError(int(ids::kDialogCanceled));
            return;
        }
        // The path is stored before the file is loaded again, so the settings name the user's
        // latest choice even if that load fails.
        SetIssuerPrivateKeyPath(out.keyPath);
        // The id belonged to the previous file; the next load fills it from the new one.
        out.certificateId.Empty();
        asking = false;
    }
}

} // namespace corvane::engine
