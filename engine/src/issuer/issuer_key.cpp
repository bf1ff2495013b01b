// The issuer's key: loading it with its registered certificate, proving that the two belong together,
// and signing certificates with it.
#include "context/task_secret.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/private_key_file.h"
#include "corvane/engine/security_context.h"
#include "corvane/services/results.h"
#include "issuer/issuer_common.h"

#include <memory>
#include <string>

using namespace corvane::engine;

namespace {

// The ten texts a key proof signs, in order, after the display name.
constexpr const char* kProofFields[] = {"Owner name", "Organization",    "Phone", "Fax",
                                        "E-Mail",     "WWW home page",   "X500",  "Address",
                                        "Title",      "Certificate role"};

// Lets a unique_ptr own a block a service allocated in task memory, so that each early return
// frees it.
struct TaskFree {
    void operator()(void* block) const { CoTaskMemFree(block); }
};
using TaskBlock = std::unique_ptr<BYTE, TaskFree>;

} // namespace

// Both outputs are emptied first and filled only once every field has been read, so a failure part
// way leaves them empty, not half done. The values are joined in the order of kProofFields with no
// separator: "Ann" and "Acme" give "AnnAcme".
BOOL BuildCertificateText(ICertificate* cert, CString* displayName, CString* text) {
    if (!displayName || !text)
        return FALSE;
    displayName->Empty();
    text->Empty();
    CString name;
    if (!GetCertFieldString(cert, "Display name", &name))
        return FALSE;
    CString joined;
    for (const char* field : kProofFields) {
        CString value;
        if (!GetCertFieldString(cert, field, &value))
            return FALSE;
        joined += value;
    }
    *displayName = name;
    *text = joined;
    return TRUE;
}

// Proves the pair by use: the certificate's text is signed with the private key, and the signature
// is then verified with the public key from the same certificate. Only a matching pair gets
// through both steps.
BOOL VerifyIssuerKeyPair(const BYTE* key, DWORD keyLen, ICertificate* cert, ISecurity* security) {
    CString displayName, text;
    if (!key || !BuildCertificateText(cert, &displayName, &text))
        return FALSE;
    void* publicKey = nullptr;
    DWORD publicKeyLength = 0;
    if (!GetCertFieldBytesWithLength(cert, "Public Key", "Public key length", &publicKey, &publicKeyLength))
        return FALSE;
    const TaskBlock ownedPublicKey(static_cast<BYTE*>(publicKey));
    // The sign code is the display name's bytes with their terminator.
    std::string signCode = displayName.str();
    // The terminator is counted, so the name "Ann" gives a length of 4. Signing and verifying must
    // use the same length.
    const DWORD signCodeLength = DWORD(signCode.size() + 1);
    BYTE* signature = nullptr;
    DWORD signatureLength = 0;
    if (!SignTextA(text, reinterpret_cast<BYTE*>(signCode.data()), signCodeLength, const_cast<BYTE*>(key),
                   keyLen, &signature, &signatureLength, security))
        return FALSE;
    const TaskBlock ownedSignature(signature);
    return VerifyTextA(text, reinterpret_cast<BYTE*>(signCode.data()), signCodeLength, ownedPublicKey.get(),
                       publicKeyLength, signature, signatureLength, security);
}

// The order is key file, master, registered certificate, verification, key proof. Once the file is
// read the key belongs to the caller, even when a later step returns FALSE, so callers start with
// a null key and free it whatever the answer. The list is not cleaned up on failure either.
BOOL LoadIssuerKeyAndCertificate(const CString& keyPath, IEnumCertificate* list, ISecurity* security,
                                 CString* certificateId, BYTE** key, DWORD* keyLen) {
    if (!list || !certificateId || !key || !keyLen)
        return FALSE;
    void* loaded = nullptr;
    if (!LoadPrivateKeyFile(keyPath, certificateId, &loaded, keyLen))
        return FALSE;
    *key = static_cast<BYTE*>(loaded);

    // The master is lent by the list, which also releases it once as an entry.
    ICertificate* master = nullptr;
    // A call that succeeds with a null master means none is loaded yet; the built-in one is then
    // loaded and asked for again.
    if (FAILED(list->GetMemMaster(&master)))
        return FALSE;
    if (!master && (FAILED(list->LoadMemMaster(CORVANE_MASTER)) || FAILED(list->GetMemMaster(&master))))
        return FALSE;
    // The master goes in before the issuer certificate. UpdateCertificatesInFiles relies on this
    // order when it takes entry 0 as the master and the last entry as the issuer.
    if (!master || FAILED(list->AddCertificate(master)))
        return FALSE;

    std::string id = certificateId->str();
    ICertificate* cert = nullptr;
    // The id read from the key file selects the certificate, so a key whose certificate is not
    // registered here is refused.
    if (FAILED(list->GetRegEditorCertById(id.data(), &cert)) || !cert)
        return FALSE;
    // A successful add passes the reference to the list; only a refused one has to be released
    // here.
    if (FAILED(list->AddCertificate(cert))) {
        cert->Release();
        return FALSE;
    }
    // An unsigned certificate is let through during its first thirty days, so a new issuer can
    // work before its certificate is signed. After that VerifyIssuerCertificate answers
    // AMBR_E_CERT_TIME, which fails here.
    const HRESULT verified = VerifyIssuerCertificate(cert, master, security);
    if (FAILED(verified) && verified != AMBR_E_CERT_UNSIGNED)
        return FALSE;
    return VerifyIssuerKeyPair(*key, *keyLen, cert, security);
}

// A caller's key is used as given and stays the caller's. With a null key the user is asked for a
// key file, and checkKeyFile decides whether the chooser proves it first; a cancel returns FALSE
// with the certificate untouched.
BOOL SignCertificate(ICertificate* cert, ICertificate* parent, CSecurityContext* ctx, BOOL checkKeyFile,
                     BYTE* key, DWORD keyLen) {
    ISecurity* security = nullptr;
    if (!cert || !ctx || !ctx->GetSecurity(&security))
        return FALSE;
    TaskSecret loaded;
    if (!key) {
        CString path, id;
        void* bytes = nullptr;
        if (!ChoosePrivateKeyFile(&path, TRUE, checkKeyFile, ctx) ||
            !LoadPrivateKeyFile(path, &id, &bytes, &loaded.length))
            return FALSE;
        // Ownership moves to the TaskSecret before the key is used, so it is wiped on return; the
        // key pointer below only borrows it.
        loaded.bytes = static_cast<BYTE*>(bytes);
        key = loaded.bytes;
        keyLen = loaded.length;
    }
    // Both run: a signature that does not verify under the parent fails as well.
    const HRESULT signedResult = cert->Sign(security, key, keyLen);
    // The parent must match the key that signed, or this fails. Nothing is undone then, so after
    // FALSE the certificate may already carry the new signature.
    const HRESULT verified = cert->Verify(security, parent, TRUE);
    return SUCCEEDED(signedResult) && SUCCEEDED(verified);
}
