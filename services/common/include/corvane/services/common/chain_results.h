// The services' result of a walk to a trust anchor: 0x8030020A when no anchored issuer is found,
// 0x80300209 for an issuer whose key does not verify the signature, 0x80300208 for a certificate outside
// its dates.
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
    default:
        return AMBR_E_ISSUER_NOT_FOUND;
    }
}

} // namespace corvane::services
