// The issuer's credentials as making and renewing an inkmark take them: the imported system certificate
// when it proves itself, otherwise the issuer's private-key file and its registered certificate, asking for
// the file while the one named in the settings does not load.
#pragma once

#include "context/task_secret.h"
#include "corvane/engine/security_context.h"
#include "corvane/mfc/cstring.h"
#include "corvane/services/certificates.h"

namespace corvane::engine {

struct IssuerCredentials {
    BOOL isX509 = FALSE; // the imported system certificate is the issuer
    CString keyPath;
    CString certificateId;
    TaskSecret key; // the issuer's private key, wiped when it goes
};

enum class SystemCertificateStep { Try, Skip };

// Fills `list` with the issuer's chain (master and issuer certificate, or the system certificate's chain)
// and `out` with the credentials. A cancelled key file chooser leaves ids::kDialogCanceled in the context;
// the messages of a failing system certificate are shown here.
void LoadIssuerCredentials(IEnumCertificate* list, CSecurityContext& context, ISecurity* security,
                           SystemCertificateStep systemCertificate, IssuerCredentials& out);

} // namespace corvane::engine
