// Certificate results as texts and as the state the certificate-state dialog shows.
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/services/results.h"

using namespace corvane::engine;

namespace {

// The range takes in both ends, so 0x20A still has a text; the string table needs consecutive ids
// from kFirstCertificateErrorText on, in the order of the codes.
constexpr DWORD kCertificateFacility = 0x30;
constexpr DWORD kFirstCertificateCode = 0x200;
constexpr DWORD kLastCertificateCode = 0x20A;

// States of the certificate-state dialog.
constexpr int kStateInvalid = 0;
// These numbers go to RunCertificateState as they stand, so they must agree with what the dialog
// understands.
constexpr int kStateExpired = 1;
constexpr int kStateIssuerNotFound = 2;
constexpr int kStateUnknown = 3;
constexpr int kStateLookalike = 5;

// The certificate result's text id; 0 for any other value.
UINT CertificateErrorTextId(HRESULT hr) {
    const DWORD value = DWORD(hr);
    // The mask keeps the thirteen bits above the code and drops the severity bit. For 0x80300203
    // the facility is 0x30 and the code 0x203, which gives kFirstCertificateErrorText + 3.
    const DWORD facility = (value >> 16) & 0x1FFF;
    const DWORD code = value & 0xFFFF;
    if (facility != kCertificateFacility || code < kFirstCertificateCode || code > kLastCertificateCode)
        return 0;
    return ids::kFirstCertificateErrorText + (code - kFirstCertificateCode);
}

} // namespace

CString CertificateErrorText(HRESULT hr) {
    const UINT id = CertificateErrorTextId(hr);
    return id ? CString(LoadEngineString(id)) : CString();
}

// The named results are tested before the general lookup, so they get their own reason even when
// they also have a text in the certificate range. A result outside that range ends in the general
// kNotVerifiedCertificates, so the caller gets an id for every result.
UINT ChainFailureReason(HRESULT hr) {
    if (hr == AMBR_E_MASTER_KEY_MISMATCH || hr == AMBR_E_NOT_TRUSTED_EDITOR || hr == AMBR_E_ISSUER_NOT_FOUND)
        return ids::kNotVerifiedIssuer;
    if (hr == AMBR_E_ISSUER_CONFLICT)
        return ids::kNotVerifiedLookalikeIssuer;
    const UINT id = CertificateErrorTextId(hr);
    return id ? id : ids::kNotVerifiedCertificates;
}

// A result not tested here, success included, is shown as kStateInvalid.
int ShowCertificateState(ICertificate* cert, HRESULT hr, CWnd* parent) {
    int state = kStateInvalid;
    if (hr == AMBR_E_NOT_TRUSTED_EDITOR)
        state = kStateUnknown;
    else if (hr == AMBR_E_CERT_TIME || hr == AMBR_E_ISSUER_TIME)
        state = kStateExpired;
    else if (hr == AMBR_E_ISSUER_NOT_FOUND)
        state = kStateIssuerNotFound;
    else if (hr == AMBR_E_ISSUER_CONFLICT)
        state = kStateLookalike;
    return RunCertificateStateDialog(cert, state, parent);
}

int RunCertificateStateDialog(ICertificate* cert, int state, CWnd* parent) {
    return EngineDialogs().RunCertificateState(parent, state, cert);
}
