// What the issuer commands share: their messages, the proof that the Security object works, and the
// rule by which an issuer certificate is taken as valid against the built-in master.
#pragma once

#include "corvane/engine/security_context.h"
#include "corvane/services/certificates.h"

namespace corvane::engine {

// A record a service handed out in task memory: its bytes, then the record, are freed when it goes.
struct TaskRecord {
    RAW_SIGNDATA* record = nullptr;
    TaskRecord() = default;
    TaskRecord(const TaskRecord&) = delete;
    TaskRecord& operator=(const TaskRecord&) = delete;
    ~TaskRecord();
};

// A stop-icon message under the product caption.
void ShowStop(UINT id);

// The commands' first step: 1 when the context's Security object is valid; otherwise ids::kCantAccessCsp (or
// ids::kCantCreateSecurity when no object could be made) is left in the context, shown, and 0 returned.
bool SecurityReady(CSecurityContext& context);

// The issuer certificate verified against the master with the time check: S_OK for a signed one; for an
// unsigned one AMBR_E_CERT_UNSIGNED during the thirty days after its "Valid From Date:" and
// AMBR_E_CERT_TIME after them, whatever its role; any other failure as the certificate gives it.
HRESULT VerifyIssuerCertificate(ICertificate* cert, ICertificate* master, ISecurity* security);

} // namespace corvane::engine
