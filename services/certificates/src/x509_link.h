// The X509 side of certificates. A certificate stands for a system X509 certificate when it holds that
// certificate's bytes ("X509 buffer") and they decode. The context made from them lives in a table of this
// process, and the certificate's "X509 pointer" field holds its handle: written to stored data as 0,
// never taken from it, and looked up on every use. Until system certificates are available nothing
// decodes, so no certificate stands for one and every context lookup answers "not available".
#pragma once

#include "corvane/services/fields.h"

namespace corvane::services::x509 {

// Whether `certificate` stands for an X509 certificate.
bool standsForX509(IFields* certificate);

// The context that `certificate` stands for. The field list's error when it has no "X509 pointer";
// E_FAIL when its handle names no context.
HRESULT contextOf(IFields* certificate, BYTE** context);

// Gives a certificate read from stored data the handle of a context made from its X509 bytes (nothing for
// a certificate without them).
HRESULT attachContext(IFields* certificate);

// Checks `subject` against its issuer's context: signature, then time validity (0x80300209, 0x80300208).
HRESULT verifyAgainstIssuer(BYTE* subject, BYTE* issuer);

} // namespace corvane::services::x509
