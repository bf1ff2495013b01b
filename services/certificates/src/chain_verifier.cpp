#include "chain_verifier.h"

#include "corvane/base/clock.h"
#include "corvane/services/results.h"
#include "field_access.h"
#include "field_names.h"
#include "trust_registry.h"
#include "validity.h"

namespace corvane::services {

namespace {

constexpr ULONG kOwnChainLength = 3;

} // namespace

HRESULT CChainVerifier::verify(ISecurity* security, ICertificate** invalid) {
    *invalid = nullptr;
    if (!list_.master() || list_.count() == 0)
        return E_UNEXPECTED;
    if (const HRESULT hr = checkRoot(); FAILED(hr)) {
        *invalid = list_.at(0);
        return hr;
    }
    if (list_.count() == 1)
        return E_FAIL;
    if (const HRESULT hr = checkChain(security, invalid); FAILED(hr))
        return hr;
    if (const HRESULT hr = checkTrust(); FAILED(hr)) {
        *invalid = list_.at(1);
        return hr;
    }
    return S_OK;
}

HRESULT CChainVerifier::checkRoot() {
    std::vector<BYTE> masterKey, rootKey;
    if (const HRESULT hr = readBytes(list_.master(), names::kPublicKey, masterKey); FAILED(hr))
        return hr;
    if (const HRESULT hr = readBytes(list_.at(0), names::kPublicKey, rootKey); FAILED(hr))
        return hr;
    if (masterKey.size() != rootKey.size())
        return E_UNEXPECTED;
    return masterKey == rootKey ? S_OK : AMBR_E_MASTER_KEY_MISMATCH;
}

HRESULT CChainVerifier::checkChain(ISecurity* security, ICertificate** invalid) {
    // An own chain is exactly master, issuer and signer. A certificate behind the signer's, however well
    // the signer's key signed it, would let any signer issue certificates in the suite's own chain; a chain
    // that ends at the issuer names no signer.
    if (list_.count() > kOwnChainLength) {
        *invalid = list_.at(kOwnChainLength);
        return AMBR_E_INDEX_OUT_OF_RANGE;
    }
    if (list_.count() < kOwnChainLength)
        return E_FAIL;
    HRESULT last = S_OK;
    for (ULONG i = 1; i < list_.count(); ++i) {
        ICertificate* certificate = list_.at(i);
        HRESULT hr = certificate->Verify(security, list_.at(i - 1), TRUE);
        if (hr == AMBR_E_CERT_UNSIGNED) {
            if (i > 1) {
                hr = AMBR_E_BAD_SIGNATURE;
            } else {
                // Without an issuer's signature the editor certificate counts for its first thirty days
                // only, whatever role it names.
                ULONG validFrom = 0;
                if (const HRESULT read = readNumber(certificate, names::kValidFrom, validFrom); FAILED(read))
                    hr = read;
                else if (pastUnsignedPeriod(storedTimeNow(), validFrom))
                    hr = AMBR_E_CERT_TIME;
                else
                    continue;
            }
        }
        if (FAILED(hr)) {
            *invalid = certificate;
            return hr;
        }
        if (i == 1)
            editorSignatureVerified_ = hr == S_OK;
        last = hr;
    }
    return last;
}

HRESULT CChainVerifier::checkTrust() {
    ICertificate* editor = list_.at(1);
    TrustMatch match = TrustMatch::Different;
    if (const HRESULT hr = matchRegistered(editor, match); FAILED(hr))
        return hr;
    if (match == TrustMatch::SignedSinceRegistered)
        return editorSignatureVerified_ ? registerTrusted(editor) : AMBR_E_NOT_TRUSTED_EDITOR;
    return S_OK;
}

} // namespace corvane::services
