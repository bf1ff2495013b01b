// The services' result of a chain's verification: 0x8030020A when no anchored issuer is found (or one that
// may not issue), 0x80300209 for an issuer whose key does not verify the signature, 0x80300208 for a
// certificate outside its dates, 0x80300203 for a certificate the verifier refuses in itself.
#pragma once

#include "corvane/crypto/cert_chain.h"
#include "corvane/services/results.h"

namespace corvane::services {

inline HRESULT chainResult(crypto::ChainVerdict verdict) {
    switch (verdict) {
    case crypto::ChainVerdict::Anchored:
        return S_OK;
    case crypto::ChainVerdict::IssuerSignatureBad:
        return AMBR_E_ISSUER_SIGNATURE;
    case crypto::ChainVerdict::OutsideValidity:
        return AMBR_E_ISSUER_TIME;
    case crypto::ChainVerdict::CertificateRefused:
        return AMBR_E_BAD_SIGNATURE;
    default:
        return AMBR_E_ISSUER_NOT_FOUND;
    }
}

} // namespace corvane::services
