// The result codes of the signature services (facilities 0x30 and 0x40, error severity).
#pragma once

#include "corvane/base/types.h"

inline constexpr HRESULT AMBR_E_INDEX_OUT_OF_RANGE = hresult(0x80300200);
inline constexpr HRESULT AMBR_E_MASTER_KEY_MISMATCH = hresult(0x80300201);
inline constexpr HRESULT AMBR_E_NOT_TRUSTED_EDITOR = hresult(0x80300202);
inline constexpr HRESULT AMBR_E_BAD_SIGNATURE = hresult(0x80300203);
inline constexpr HRESULT AMBR_E_CERT_TIME = hresult(0x80300204);
inline constexpr HRESULT AMBR_E_CERT_UNSIGNED = hresult(0x80300205);
inline constexpr HRESULT AMBR_E_NO_CERT_LIST = hresult(0x80300206);
inline constexpr HRESULT AMBR_E_REVOCATION = hresult(0x80300207);
inline constexpr HRESULT AMBR_E_ISSUER_TIME = hresult(0x80300208);
inline constexpr HRESULT AMBR_E_ISSUER_SIGNATURE = hresult(0x80300209);
inline constexpr HRESULT AMBR_E_ISSUER_NOT_FOUND = hresult(0x8030020A);
// An editor certificate whose id or display name is registered for another certificate: a lookalike of a
// trusted editor, never to be trusted in its place.
inline constexpr HRESULT AMBR_E_ISSUER_CONFLICT = hresult(0x8030020B);
inline constexpr HRESULT AMBR_E_WRONG_CLASS = hresult(0x80400205);
inline constexpr HRESULT AMBR_E_MISSING_ARGUMENT = hresult(0x80400209);

// The Security object's own codes.
inline constexpr HRESULT AMBR_SEC_E_KEY_PAIR_MISSING = hresult(0x80090208);
inline constexpr HRESULT AMBR_SEC_E_BAD_ARGUMENT = hresult(0x80090209);
inline constexpr HRESULT AMBR_SEC_E_NO_SECURITY =
    hresult(0x8009020A); // a signature data object without a Security object
