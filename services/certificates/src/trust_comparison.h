// Whether a certificate in a list is the editor certificate that the user registered as trusted.
#pragma once

#include "stored_certificate.h"

namespace corvane::services {

enum class TrustMatch {
    Different,
    Same,
    // The same certificate, which an issuer has signed since it was registered unsigned.
    SignedSinceRegistered,
};

// Field by field: the same names in the same order and the same values, except that the signature length
// is not compared, a signature missing on either side matches, and "Valid To Date:" may differ when
// exactly one of the two is signed.
TrustMatch compareTrusted(const StoredCertificate& registered, const StoredCertificate& listed);

} // namespace corvane::services
