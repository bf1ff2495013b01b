/*
 * Signs and verifies wide texts by turning them into ANSI bytes first and handing those to the
 * certificate functions of the crypto layer. Both directions convert through WideToAnsi, so a
 * signature made over a text is checked against the same bytes. Signatures are returned in task
 * memory that the caller frees.
 */
#include "issuer/system_cert_crypto.h"

#include "corvane/com/memory.h"
#include "corvane/crypto/cert_keys.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/services/common/task_bytes.h"
#include "corvane/services/results.h"

#include <cstring>
#include <memory>

namespace {

// Frees with delete[], so it may only hold text that WideToAnsi made with taskMemory FALSE.
struct HeapText {
    char* text = nullptr;
    ~HeapText() { delete[] text; }
};

std::span<const BYTE> bytesOf(const char* text) {
    return {reinterpret_cast<const BYTE*>(text), text ? std::strlen(text) : 0};
}

} // namespace

BOOL CSystemCertCrypto::SignText(PCCERT_CONTEXT certificate, const WCHAR* text, BYTE** signature,
                                 DWORD* length) {
    HeapText ansi;
    if (!WideToAnsi(text, &ansi.text, FALSE))
        return FALSE;
    // WideToAnsi leaves null for an empty text; it is signed as zero bytes, which is also what
    // bytesOf gives VerifyText for null.
    return SignAnsiText(ansi.text ? ansi.text : "", certificate, signature, length);
}

BOOL CSystemCertCrypto::SignAnsiText(const char* text, PCCERT_CONTEXT certificate, BYTE** signature,
                                     DWORD* length) {
    std::vector<BYTE> made;
    if (!signature || !length ||
        !corvane::crypto::signWithCertificateKey(certificate, bytesOf(text), made, &keySpec))
        return FALSE;
    return SUCCEEDED(corvane::services::copyToTaskMemory(made, signature, length));
}

HRESULT CSystemCertCrypto::VerifyText(const WCHAR* text, PCCERT_CONTEXT certificate, const BYTE* signature,
                                      DWORD length) {
    HeapText ansi;
    if (!WideToAnsi(text, &ansi.text, FALSE))
        return E_OUTOFMEMORY;
    const HRESULT hr =
        corvane::crypto::verifyWithCertificate(certificate, bytesOf(ansi.text), {signature, length});
    if (hr == NTE_BAD_SIGNATURE)
        return AMBR_E_BAD_SIGNATURE;
    return SUCCEEDED(hr) ? S_OK : E_UNEXPECTED;
}
