// The registry of trusted editor certificates. Under HKEY_CURRENT_USER, the key
// "Software\Ostrel\Corvane\Certificates\Corvane\<Certificate ID>" holds the certificate alone in the list
// byte format, as a value named by its display name, and "Name", the characters of that display name.
// Texts are in the ANSI code page.
#pragma once

#include "corvane/services/certificates.h"
#include "stored_certificate.h"
#include "trust_comparison.h"

#include <string>

namespace corvane::services {

// Stores `certificate` as trusted. E_FAIL for a failing write, values that do not read back, an id that
// cannot name a key or a display name that cannot name a value beside "Name"; a missing field gives its
// error.
HRESULT registerTrusted(ICertificate* certificate);

// The certificate registered under `id`, stored under `valueName` (or, without one, under the name that
// the key's "Name" value gives). 0x80300202 when the key, the value or readable data is missing.
HRESULT readRegistered(const std::string& id, const std::string* valueName, StoredCertificate& stored);

// The registered copy of `certificate`: the value of its display name under its id.
HRESULT readRegisteredCopy(ICertificate* certificate, StoredCertificate& stored);

// How the registry knows `certificate`, by its id and display name: S_OK with `match` Same or
// SignedSinceRegistered for its registered copy (the value of its display name under its id); 0x8030020B
// when that copy is another certificate, when its id holds another display name, or when another id holds
// its display name (registry names ignore case): a lookalike of a registered editor; 0x80300202 when
// neither its id nor its display name is registered.
HRESULT matchRegistered(ICertificate* certificate, TrustMatch& match);

} // namespace corvane::services
