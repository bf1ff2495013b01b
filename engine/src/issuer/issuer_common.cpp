// Messages, the security proof and the issuer's verification rule.
#include "issuer/issuer_common.h"

#include "corvane/engine/cert_fields.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/mfc/ctime.h"
#include "corvane/services/results.h"

namespace corvane::engine {

namespace {

// How long an issuer certificate that nobody signed yet counts.
constexpr LONGLONG kUnsignedIssuerPeriod = 30 * 24 * 60 * 60;

} // namespace

TaskRecord::~TaskRecord() {
    // The bytes are reached through the record, so they must be freed first. A record that was
    // never filled in is null, and CoTaskMemFree ignores null.
    if (record)
        CoTaskMemFree(record->lpData);
    CoTaskMemFree(record);
}

void ShowStop(UINT id) {
    EngineMessageBox(id, nullptr, MB_ICONHAND);
}

bool SecurityReady(CSecurityContext& context) {
    if (context.IsSecurityValid())
        return true;
    if (context.GetError() != int(ids::kCantCreateSecurity))
        context.SetError(int(ids::kCantAccessCsp));
    ShowStop(UINT(context.GetError()));
    return false;
}

// Only AMBR_E_CERT_UNSIGNED is looked into further; every other result, success included, goes
// back unchanged.
HRESULT VerifyIssuerCertificate(ICertificate* cert, ICertificate* master, ISecurity* security) {
    if (!cert)
        return E_POINTER;
    const HRESULT verified = cert->Verify(security, master, TRUE);
    if (verified != AMBR_E_CERT_UNSIGNED)
        return verified;
    DWORD validFrom = 0;
    // Without a start date the period cannot be measured, so the certificate counts as expired.
    if (!GetCertFieldDword(cert, "Valid From Date:", &validFrom))
        return AMBR_E_CERT_TIME;
    // The signed 64-bit difference goes negative for a start date in the future, which still
    // counts as within the period. At exactly 2,592,000 seconds the answer is
    // AMBR_E_CERT_UNSIGNED, one second later AMBR_E_CERT_TIME.
    const LONGLONG now = LONGLONG(CTime::GetCurrentTime().GetTime());
    return now - LONGLONG(validFrom) > kUnsignedIssuerPeriod ? AMBR_E_CERT_TIME : AMBR_E_CERT_UNSIGNED;
}

} // namespace corvane::engine
