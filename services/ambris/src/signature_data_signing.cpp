// Signing a text in pieces with the signer's key from the inkmark file, and verifying a text against the
// piece signatures and the certificate chain. The signatures bind what the inkmark shows, and only a chain
// of the one shape a signer's may have names the signer's key.
#include "corvane/base/text.h"
#include "corvane/services/common/signer_certificate.h"
#include "corvane/services/common/text_pieces.h"
#include "corvane/services/results.h"
#include "signature_data_object.h"

#include <cstring>
#include <openssl/crypto.h>

namespace corvane::services {

namespace {

// Task memory that holds a key; wiped and freed when done.
struct TaskKey {
    BYTE* bytes = nullptr;
    ULONG length = 0;
    LPWSTR id = nullptr;
    ~TaskKey() {
        // Only the wipe needs a guard: CoTaskMemFree accepts null, but OPENSSL_cleanse would write
        // through the pointer.
        if (bytes)
            OPENSSL_cleanse(bytes, length);
        CoTaskMemFree(bytes);
        CoTaskMemFree(id);
    }
};

// A field's value of the expected type; E_FAIL for another type.
HRESULT FieldOf(ICertificate* certificate, const char16_t* name, FIELD_TYPE type, FIELD_MEDIUM** value) {
    *value = nullptr;
    ULONG index = 0;
    if (const HRESULT hr = certificate->GetFieldByName(const_cast<LPWSTR>(name), value, &index); FAILED(hr))
        return hr;
    // On a type mismatch `*value` stays set although the result is E_FAIL, so the caller must free
    // it on failure too.
    return (*value)->field_type == type ? S_OK : E_FAIL;
}

// The nested buffer is freed only for the byte and string types; a FT_DWORD value lies in the
// structure itself. Null is accepted, which lets VerifyText pass fields it never obtained.
void FreeField(FIELD_MEDIUM* value) {
    if (value && value->field_type == FT_LPBYTE)
        CoTaskMemFree(value->lpBuffer);
    if (value && value->field_type == FT_WCHAR)
        CoTaskMemFree(value->pwStringData);
    CoTaskMemFree(value);
}

} // namespace

HRESULT CSignatureData::verifyChain() {
    ICertificate* invalid = nullptr;
    return certificates_->Verify(security_.get(), TRUE, &invalid);
}

// Checks the services but does not fetch them: LoadSignature or SaveSignature gets both, so an
// object that has no Security object yet stops at AMBR_SEC_E_NO_SECURITY. The order of the tests
// decides which code the host sees.
HRESULT CSignatureData::readyFor(LPWSTR text) {
    if (!text)
        return AMBR_E_MISSING_ARGUMENT;
    if (!security_)
        return AMBR_SEC_E_NO_SECURITY;
    if (!certificates_)
        return AMBR_E_NO_CERT_LIST;
    if (fontData_.fontBytes.empty())
        return E_FAIL;
    return security_->IsValid();
}

HRESULT CSignatureData::SignText(LPWSTR lpszText) {
    if (const HRESULT hr = readyFor(lpszText); FAILED(hr))
        return hr;
    if (!SignerCertificateOf(certificates_.get()))
        return AMBR_E_INDEX_OUT_OF_RANGE;
    if (const HRESULT hr = verifyChain(); FAILED(hr))
        return hr;

    // The key is read again from the file at `keyLocation`, which LoadSignature sets when it loads
    // from a named inkmark file. `file` must outlive LoadKey, since the medium points into it.
    std::u16string file = ansiToWide(cryptData_.keyLocation);
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = AMBR_TYMED_DMKFILE;
    medium.lpszSigFileName = file.data();
    TaskKey key;
    if (const HRESULT hr = LoadKey(&medium, &key.bytes, &key.length, &key.id); FAILED(hr))
        return hr;

    PieceSigner signer;
    if (const HRESULT hr = shownDigest(signer.shown); FAILED(hr))
        return hr;
    // The old signatures go only once the key and digest are in hand, so an earlier failure keeps
    // them. `signature` must be cleared as well, because VerifyText prefers it to the pieces
    // whenever it is not empty.
    cryptData_.pieceSignatures.RemoveAll();
    cryptData_.signature.clear();
    signer.security = security_.get();
    signer.font = fontData_.fontBytes;
    signer.key = {key.bytes, key.length};
    signer.password = password_.empty() ? nullptr : password_.data();
    // The callback owns each signature buffer it receives: it copies the bytes into a CHash and
    // frees the buffer before it can fail.
    return SignTextPieces(signer, lpszText, [this](BYTE* signature, ULONG length) {
        auto hash = std::make_unique<CHash>();
        hash->signature.assign(signature, signature + length);
        CoTaskMemFree(signature);
        if (!cryptData_.pieceSignatures.Add(hash.get()))
            return E_OUTOFMEMORY;
        // Add takes ownership only when it returns TRUE, so the unique_ptr lets go after that and
        // still deletes the item on refusal.
        hash.release();
        return S_OK;
    });
}

// The text is checked before the chain, so a verdict on the chain, such as an editor that is not
// trusted, is returned only when the text's signatures hold.
HRESULT CSignatureData::VerifyText(LPWSTR lpszText) {
    if (const HRESULT hr = readyFor(lpszText); FAILED(hr))
        return hr;

    ICertificate* signerCertificate = SignerCertificateOf(certificates_.get());
    if (!signerCertificate)
        return AMBR_E_INDEX_OUT_OF_RANGE;
    RecordsDigest shown{};
    if (const HRESULT hr = shownDigest(shown); FAILED(hr))
        return hr;
    FIELD_MEDIUM* publicKey = nullptr;
    FIELD_MEDIUM* publicKeyLength = nullptr;
    HRESULT hr = FieldOf(signerCertificate, u"Public Key", FT_LPBYTE, &publicKey);
    if (SUCCEEDED(hr))
        hr = FieldOf(signerCertificate, u"Public key length", FT_DWORD, &publicKeyLength);
    // The key is as long as its length field says, and no longer than its bytes.
    if (SUCCEEDED(hr) && (!publicKey->lpBuffer || publicKeyLength->dwNumber > publicKey->data_size))
        hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        PieceSigner signer;
        signer.security = security_.get();
        signer.font = fontData_.fontBytes;
        signer.key = {publicKey->lpBuffer, publicKeyLength->dwNumber};
        signer.shown = shown;
        if (!cryptData_.signature.empty()) {
            hr = VerifyWholeText(signer, lpszText, cryptData_.signature);
        } else {
            CSignHashList& pieces = cryptData_.pieceSignatures;
            // The list is walked by its cursor, so indexes have to be asked for in rising order
            // from 0. With three pieces the cursor goes 1, 2, 3; a fourth request finds no next
            // item and gets an empty span.
            hr = VerifyTextPieces(signer, lpszText, pieces.GetCount(), [&pieces](size_t index) {
                if (!(index == 0 ? pieces.MoveFirst() : pieces.MoveNext()))
                    return std::span<const BYTE>();
                return std::span<const BYTE>(static_cast<CHash*>(pieces.GetCurrent())->signature);
            });
        }
    }
    // `signer.key` points into the public key's buffer, so the fields are freed only after
    // verification. Failed lookups arrive here too.
    FreeField(publicKey);
    FreeField(publicKeyLength);
    if (FAILED(hr))
        return hr;
    return verifyChain();
}

} // namespace corvane::services
