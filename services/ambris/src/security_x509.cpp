// The Security object's operations on system certificates: they use the certificate's own key container
// and public key, never the object's provider or key set. Texts are signed as their ANSI bytes without
// terminator; a text with a character the code page lacks is refused, never signed as '?'.
#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/crypto/cert_keys.h"
#include "corvane/services/common/chain_results.h"
#include "corvane/services/common/task_bytes.h"
#include "corvane/services/results.h"
#include "security_object.h"

#include <cstring>

namespace corvane::services {

namespace {

bool isLiveContext(BYTE* pointer) {
    return crypto::certificateFacts(crypto::contextFromBytes(pointer)).has_value();
}

// The ANSI bytes of a text for a certificate context: 0x80090209 for no text or one the code page cannot
// write, E_FAIL for a context that is not live.
HRESULT ansiTextFor(LPWSTR text, BYTE* context, std::string& ansi) {
    bool lossy = false;
    if (text)
        ansi = wideToAnsi(text, &lossy);
    if (!text || lossy)
        return AMBR_SEC_E_BAD_ARGUMENT;
    return isLiveContext(context) ? S_OK : E_FAIL;
}

std::span<const BYTE> bytesOf(const std::string& text) {
    return {reinterpret_cast<const BYTE*>(text.data()), text.size()};
}

} // namespace

HRESULT CSecurity::SignTextX509(BYTE* pCertCtx, LPWSTR wstrText, BYTE** ppSignature, ULONG* dwSigLen) {
    if (!ppSignature || !dwSigLen)
        return AMBR_SEC_E_BAD_ARGUMENT;
    std::string text;
    if (const HRESULT hr = ansiTextFor(wstrText, pCertCtx, text); FAILED(hr))
        return hr;
    std::vector<BYTE> signature;
    if (!crypto::signWithCertificateKey(crypto::contextFromBytes(pCertCtx), bytesOf(text), signature))
        return E_FAIL;
    return SUCCEEDED(copyToTaskMemory(signature, ppSignature, dwSigLen)) ? S_OK : E_FAIL;
}

HRESULT CSecurity::VerifyX509(LPWSTR wstrText, BYTE* pX509Cert, BYTE* sigBuff, ULONG sigBuffLen) {
    if (!sigBuff || sigBuffLen == 0)
        return AMBR_SEC_E_BAD_ARGUMENT;
    std::string text;
    if (const HRESULT hr = ansiTextFor(wstrText, pX509Cert, text); FAILED(hr))
        return hr;
    const HRESULT hr = crypto::verifyWithCertificate(crypto::contextFromBytes(pX509Cert), bytesOf(text),
                                                     {sigBuff, sigBuffLen});
    if (hr == NTE_BAD_SIGNATURE)
        return AMBR_E_BAD_SIGNATURE;
    return SUCCEEDED(hr) ? S_OK : E_UNEXPECTED;
}

HRESULT CSecurity::VerifyX509ByIssuer(BYTE* pX509) {
    if (!isLiveContext(pX509))
        return E_FAIL;
    const crypto::IssuerChain chain = crypto::walkSystemChain(crypto::contextFromBytes(pX509));
    for (PCCERT_CONTEXT issuer : chain.issuers)
        CertFreeCertificateContext(issuer);
    return chainResult(chain.verdict);
}

} // namespace corvane::services
