// The certificate that speaks for an inkmark's signer, taken from the inkmark's chain only when the chain
// has the one shape it may have. An own chain (the built-in master's copy first) is exactly master, issuer
// and signer, so that no one who holds a signer's key can issue a certificate under it: the signer
// certificate is at index 2. An X509 issuer's list keeps the length of the issuer's X509 chain, and only
// its last certificate is the suite's own, the signer's, behind the X509 certificate that signed it: every
// certificate after the root's description and before the last stands for an X509 certificate, the last
// does not. Any other list speaks for no signer. Whether the certificates verify is the list's Verify.
#pragma once

#include "corvane/services/certificates.h"

namespace corvane::services {

// Borrowed from the list; null for a list of another shape.
ICertificate* SignerCertificateOf(IEnumCertificate* chain);

} // namespace corvane::services
