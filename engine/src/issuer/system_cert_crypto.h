// CSystemCertCrypto: one sign or verify of a text with a system certificate, on the caller's stack.
// Signing uses the key container the certificate names (its signature key, else its exchange key),
// which is only opened, never made; verifying uses the certificate's own public key, so a container that
// holds another pair fails the self-test.
#pragma once

#include "corvane/crypto/certstore.h"

class CSystemCertCrypto {
public:
    virtual ~CSystemCertCrypto() = default;

    BOOL SignText(PCCERT_CONTEXT certificate, const WCHAR* text, BYTE** signature, DWORD* length);
    BOOL SignAnsiText(const char* text, PCCERT_CONTEXT certificate, BYTE** signature, DWORD* length);
    // S_OK; 0x80300203 for a signature that does not hold; E_OUTOFMEMORY for a text the code page cannot
    // write; E_UNEXPECTED when the certificate's key cannot be used.
    HRESULT VerifyText(const WCHAR* text, PCCERT_CONTEXT certificate, const BYTE* signature, DWORD length);

    // The key spec the last signature was made with (AT_SIGNATURE or AT_KEYEXCHANGE), 0 before.
    DWORD keySpec = 0;
};
