// The fields of a certificate that stands for a system X509 certificate, taken from its context: the
// nineteen standard fields in their order, texts from the first value of each attribute of the decoded
// name, dates as seconds since 1970 (UTC) held to 0 ... 0xFFFFFFFF, the public key's bit string, and the
// name in the simple string form as "X500". "Fax", "WWW home page", the two identifiers, the role and
// the signature fields stay empty.
#pragma once

#include "corvane/crypto/certstore.h"
#include "stored_certificate.h"

namespace corvane::services {

enum class NameOf { Subject, Issuer };

// With NameOf::Issuer only the fields that come from a name, taken from the certificate's issuer.
StoredCertificate x509Fields(PCCERT_CONTEXT context, NameOf name);

// The "X509 pointer" field naming `context`.
StoredField x509Pointer(PCCERT_CONTEXT context);
// The "X509 pointer" of `context` and its "X509 buffer" (the context as a serialized store).
void addX509Link(StoredCertificate& certificate, PCCERT_CONTEXT context);

} // namespace corvane::services
