// Applying a saved definitions sheet to a new inkmark: the signer certificate signed by the issuer, the
// signer's keys, the password signature, the token bindings, the caption and the object states; and the
// sheet's sign policy in the signer certificate.
#include "context/task_secret.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/definitions_sheet.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/sign_policy.h"
#include "corvane/engine/string_ids.h"
#include "corvane/services/common/signer_certificate.h"

#include <vector>

using namespace corvane::engine;

namespace {

// A copy of bytes in task memory that is wiped when it goes.
struct OwnedKey {
    TaskSecret block;
    BOOL CopyFrom(const BYTE* bytes, DWORD length) {
        if (!bytes || length == 0)
            return FALSE;
        block.bytes = static_cast<BYTE*>(CoTaskMemAlloc(length));
        if (!block.bytes)
            return FALSE;
        std::copy(bytes, bytes + length, block.bytes);
        block.length = length;
        return TRUE;
    }
};

// An X509 signer's certificate lends its key to the new certificate and is marked as the signer's.
BOOL TakeX509SignerKey(IEnumCertificate* x509List, OwnedKey& key) {
    ICertificate* x509 = LastCertificate(x509List);
    void* bytes = nullptr;
    DWORD length = 0;
    if (!x509 || !GetCertFieldBytesWithLength(x509, "Public Key", "Public key length", &bytes, &length))
        return FALSE;
    key.block.bytes = static_cast<BYTE*>(bytes);
    key.block.length = length;
    return AddCertFieldDword(x509, "X509Signer", 0) && SetCertFieldDword(x509, "X509Signer", 1);
}

} // namespace

BOOL CCryptData::ApplyDefinitions(IDefinitions* sheet, BOOL issuerIsX509, BYTE* privateKey,
                                  DWORD privateKeyLength, const BYTE* publicKey, DWORD publicKeyLength) {
    // The given private key is this call's to wipe and free, whatever happens.
    TaskSecret signerKey;
    signerKey.bytes = privateKey;
    signerKey.length = privateKeyLength;
    OwnedKey signerPublicKey;
    const BOOL newKeys = privateKey == nullptr;
    CSecurityContext& context = *context_;
    sign_->SetFlags(0);
    context.ClearError();
    ISecurity* security = nullptr;
    if (!sheet || !context.GetSecurity(&security) || CertificateCount(certificates_) < 2)
        return FALSE;
    const BOOL x509Signer = sheet->HasSignerX509();

    CUserInfo info;
    CString password;
    sheet->GetSignerTexts(&info.signerName, &info.description, &password);
    sheet->GetUserTimes(&info.created, &info.modified);
    CWatermark watermark;
    if (const CWatermark* given = sheet->GetWatermark())
        watermark = *given;
    watermark.SetErrorHolder(&context);
    CObjectState states;
    if (const CObjectState* given = sheet->GetObjectState())
        states = *given;
    states.SetErrorHolder(&context);
    CCardNumberList tokens;
    tokens.Copy(sheet->SignerPage().GetTokenList());
    tokens.SetSecurityContext(&context);

    ICertificate* issuer = LastCertificate(certificates_);
    if (!issuer)
        context.SetError(int(ids::kCantCreateCertificate));
    TaskSecret issuerKey;
    CString issuerId;
    if (context.GetError() == 0 && !issuerIsX509) {
        int length = 0;
        if (!sheet->GetIssuerPrivateKey(&issuerKey.bytes, &length))
            context.SetError(int(ids::kCantGetPrivateKey));
        issuerKey.length = ULONG(length);
        issuerId = sheet->GetIssuerCertificateId();
    }
    ICertificate* signer = nullptr; // borrowed from the chain, which appends it
    if (context.GetError() == 0) {
        if (FAILED(certificates_->CreateChild(issuer, &signer)) || !signer) {
            context.SetError(int(ids::kCantCreateCertificate));
        } else if (!ApplySignPolicy(sheet)) {
            return FALSE;
        }
    }

    OwnedKey x509Key;
    if (context.GetError() == 0) {
        CCertInfo certificate;
        CString certificateId;
        sheet->GetCertificateInfo(&certificate, &certificateId);
        BOOL made = SetCertificateFields(signer, certificate, certificateId, issuerId);
        if (made && newKeys) {
            made = SUCCEEDED(security->GenerateKeyPair(&signerKey.bytes, &signerKey.length,
                                                       &signerPublicKey.block.bytes,
                                                       &signerPublicKey.block.length));
        } else if (made) {
            made = signerPublicKey.CopyFrom(publicKey, publicKeyLength);
        }
        if (made && x509Signer)
            made = TakeX509SignerKey(x509Certificates_, x509Key);
        // The key goes in before the issuer signs: it is part of what the signature covers.
        const TaskSecret& certificateKey = x509Signer ? x509Key.block : signerPublicKey.block;
        made = made && SetCertFieldDword(signer, "Public key length", certificateKey.length) &&
               SetCertFieldBytes(signer, "Public Key", certificateKey.bytes, certificateKey.length);
        if (made && issuerIsX509)
            made = SUCCEEDED(signer->SignX509(security, issuer));
        else if (made)
            made = SUCCEEDED(signer->Sign(security, issuerKey.bytes, issuerKey.length));
        // A certificate signed by an X509 issuer is checked against that certificate's own key: the
        // issuer's "Public Key" is an encoded X509 key, which the own-key check cannot read.
        made = made && SUCCEEDED(issuerIsX509 ? signer->VerifyX509(security, issuer, 0)
                                              : signer->Verify(security, issuer, 0));
        if (!made)
            context.SetError(int(ids::kCantCreateCertificate));
    }
    issuerKey.Free();

    if (context.GetError() == 0 && !sign_->CreateKeys(password, signerKey.bytes, signerKey.length, 0))
        context.SetError(int(ids::kCantGenerateKeys));
    if (context.GetError() == 0 && !tokens.IsEmpty()) {
        if (!tokens_.EncryptTo(&tokens, password)) {
            if (context.GetError() == 0)
                context.SetError(int(ids::kCantEncryptData));
        } else {
            tokens_.SetMatchMode(tokens.GetMatchMode());
            tokens_.SetEventDetail(tokens.GetEventDetail());
            sign_->SetFlags(sign_->GetFlags() | CSign::kHasTokenList);
        }
    }
    if (context.GetError() == 0) {
        // The password signature is made with the key just enciphered under that password.
        CUserData* user = sign_->GetUserData();
        if (!user->SetUserData(info, password, sign_->GetEncipheredKey(), sign_->GetEncipheredKeyLength(),
                               signerPublicKey.block.bytes, signerPublicKey.block.length))
            context.SetError(int(ids::kSignVerifyTextFailed));
        user->SetX509Signer(x509Signer);
        sign_->SetWatermark(watermark);
        sign_->SetObjectStates(states);
        sign_->SetErrorHolder(&context);
    }
    if (context.GetError() != 0)
        return FALSE;
    sheet->SetApplied(TRUE);
    return TRUE;
}

BOOL CCryptData::ApplySignPolicy(IDefinitions* sheet) {
    // A policy that cannot be written leaves its reason for ShowLastError.
    const auto fail = [this] {
        context_->SetError(int(ids::kCantCreateCertificate));
        return FALSE;
    };
    ICertificate* signer = corvane::services::SignerCertificateOf(certificates_);
    if (!sheet || !signer)
        return fail();
    if (!HasSignPolicyField(certificates_) && !AddCertFieldBytes(signer, "Sign Policy", nullptr, 0))
        return fail();
    void* bytes = nullptr;
    DWORD length = 0;
    if (!sheet->SignerPage().GetSignPolicy(&bytes, &length))
        return fail();
    const BOOL set = SetCertFieldBytes(signer, "Sign Policy", bytes, length);
    CoTaskMemFree(bytes);
    return set ? TRUE : fail();
}
