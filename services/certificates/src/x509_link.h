// The X509 side of certificates. A certificate stands for a system X509 certificate when its
// "X509 pointer" names a live context, or when it holds that certificate's bytes ("X509 buffer") and they
// decode. The pointer field holds a handle of the crypto layer's context table: written to stored data
// as 0, never taken from it, and looked up on every use.
#pragma once

#include "corvane/crypto/certstore.h"
#include "corvane/services/fields.h"

#include <span>
#include <vector>

namespace corvane::services::x509 {

// Whether `certificate` stands for an X509 certificate.
bool standsForX509(IFields* certificate);

// The context that `certificate` stands for. The field list's error when it has no "X509 pointer";
// E_FAIL when its handle names no live context.
HRESULT contextOf(IFields* certificate, BYTE** context);

// Checks `subject` against its issuer's context, the issuer as the chain's only anchor (chainResult of the
// verification); E_FAIL for a context that is not live.
HRESULT verifyAgainstIssuer(BYTE* subject, BYTE* issuer);

// Whether two live contexts hold the same certificate.
bool sameCertificate(PCCERT_CONTEXT first, PCCERT_CONTEXT second);

// A new context of its own for stored X509 bytes: the first certificate of a serialized store, or one
// DER certificate; null when they are neither. `fromStore` tells which it was.
PCCERT_CONTEXT decodeX509Data(std::span<const BYTE> bytes, bool* fromStore = nullptr);

// The context as a serialized store holding it alone; empty when the context is not live.
std::vector<BYTE> exportX509Data(PCCERT_CONTEXT context);

} // namespace corvane::services::x509
