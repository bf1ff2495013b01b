// The built-in master certificates, the roots of the suite's own chains: "Ambrel" and "Corvane", stored
// as a certificate list compiled into the server. CORVANE_MASTERS may name a file holding a list with a
// replacement pair (an organisation's own masters); it then replaces the built-in pair whole.
#pragma once

#include "corvane/services/records.h"
#include "stored_certificate.h"

#include <span>

namespace corvane::services {

// The master of `type` (CORVANE_MASTER, else AMBREL_MASTER). E_FAIL when the masters file cannot be read,
// may have been written by another user (see corvane/base/owner_only.h), or holds no certificate of that id.
HRESULT readMaster(MASTER_TYPE type, StoredCertificate& master);

// The built-in pair in the list byte format.
std::span<const BYTE> builtinMasters();

} // namespace corvane::services
