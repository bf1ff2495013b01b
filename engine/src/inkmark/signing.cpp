// Signing a document's text with an inkmark, logging a signer in, verifying, and the machine token check.
#include "context/task_secret.h"
#include "corvane/crypto/certstore.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/piece_signing.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/token_readers.h"
#include "corvane/services/common/signer_certificate.h"
#include "corvane/services/common/text_pieces.h"
#include "corvane/services/results.h"

#include <algorithm>

using namespace corvane::engine;

namespace corvane::engine {

// What a signer signs with: the X509 certificate's context, or the private key deciphered for this one
// signing (wiped when done).
struct SigningKey {
    // Only one of the two members is filled, as TakeSigningKey decides: the context for an X509
    // signer, the private key for any other.
    BYTE* context = nullptr;
    TaskSecret privateKey;
};

} // namespace corvane::engine

using corvane::services::PieceForm;
using corvane::services::PieceSigner;
using corvane::services::SignerCertificateOf;

namespace {

// Login and AcceptX509Chain both refuse an X509 list with fewer certificates than this.
constexpr ULONG kX509ChainLeast = 2;

// The trust choices of the certificate-state dialog.
constexpr int kNoTrust = 0;
// Any other nonzero answer accepts the certificate for the current operation only, without a call
// to SetTrusted.
constexpr int kTrustAlways = 1;

void ShowStop(UINT id, CWnd* parent) {
    EngineMessageBox(id, parent, MB_ICONSTOP);
}

// A null list and a failed count both read as 0, so callers need no check of their own.
ULONG CountOf(IEnumCertificate* list) {
    ULONG count = 0;
    if (!list || FAILED(list->GetCertificatesCount(&count)))
        return 0;
    return count;
}

// The test for 0 must come before the index is computed, because count is unsigned and count - 1
// would wrap to the largest ULONG.
ICertificate* LastOf(IEnumCertificate* list) {
    ICertificate* last = nullptr;
    const ULONG count = CountOf(list);
    if (count == 0 || FAILED(list->GetCertificateByIndex(count - 1, &last)))
        return nullptr;
    return last;
}

// The public key of the chain's signer certificate.
BOOL PublicKeyOf(IEnumCertificate* chain, TaskSecret& key) {
    void* bytes = nullptr;
    DWORD length = 0;
    if (!GetCertFieldBytesWithLength(SignerCertificateOf(chain), "Public Key", "Public key length", &bytes,
                                     &length) ||
        !bytes)
        return FALSE;
    // The buffer passes to the TaskSecret, so callers do not free it themselves.
    key.bytes = static_cast<BYTE*>(bytes);
    key.length = length;
    return TRUE;
}

// The live context that the X509 signer's certificate names, only when its key is the one the issuer
// certified in the signer certificate of `chain`: any other list is someone else's, whatever it claims.
BYTE* X509SignerContext(IEnumCertificate* x509List, IEnumCertificate* chain) {
    DWORD handle = 0;
    if (!GetCertFieldDword(LastOf(x509List), "X509 pointer", &handle) || handle == 0)
        return nullptr;
    const PCCERT_CONTEXT context = corvane::crypto::contextFromHandle(handle);
    const auto facts = corvane::crypto::certificateFacts(context);
    TaskSecret certified;
    // The comparison is given both ends of both ranges, so the lengths must match too: a key that
    // is merely the beginning of the certified one is refused.
    if (!facts || !PublicKeyOf(chain, certified) ||
        !std::equal(facts->publicKey.begin(), facts->publicKey.end(), certified.bytes,
                    certified.bytes + certified.length))
        return nullptr;
    return corvane::crypto::contextAsBytes(context);
}

// The piece routines for the signer's kind.
BOOL SignPieces(std::u16string_view text, const CFontInfo& font, SigningKey& key, BOOL x509,
                const corvane::services::RecordsDigest& shown, CSignHashList* list, ISecurity* security) {
    if (x509)
        return SignTextInPiecesX509(text, key.context, shown, list, security);
    return SignTextInPieces(text, font.fontBytes, font.fontLength, key.privateKey.bytes,
                            key.privateKey.length, shown, list, security);
}

bool HoldsNul(std::u16string_view text) {
    return text.find(u'\0') != std::u16string_view::npos;
}

// The message of a signing that failed: the text itself was refused, or the key could not sign it.
UINT SigningFailure(std::u16string_view text, BOOL x509) {
    // The NUL test comes first because it applies to both kinds of signer. For X509, a text that
    // could have been signed puts the failure down to the key, and any other text to the code
    // page.
    if (HoldsNul(text))
        return ids::kTextHoldsNul;
    if (x509)
        return corvane::services::IsSignableText(text, true) ? ids::kNoPrivateKeyForCertificate
                                                             : ids::kTextOutsideX509CodePage;
    return ids::kCantSignDocument;
}

} // namespace

HRESULT CCryptData::VerifyChain(ISecurity* security, BOOL retryOtherMaster, ICertificate** invalid) {
    *invalid = nullptr;
    HRESULT hr = certificates_->Verify(security, TRUE, invalid);
    // Only a master key mismatch leads to a second attempt, and only when the switch succeeds. The
    // second result then replaces the first, including the certificate reported in invalid.
    if (retryOtherMaster && hr == AMBR_E_MASTER_KEY_MISMATCH && SwitchBuiltInMaster(certificates_))
        hr = certificates_->Verify(security, TRUE, invalid);
    return hr;
}

// The return value accepts the editor for this operation; only the "always" answer also marks the
// chain as trusted.
BOOL CCryptData::AcceptUnregisteredEditor(ICertificate* editor, CWnd* parent) {
    const int choice = ShowCertificateState(editor, AMBR_E_NOT_TRUSTED_EDITOR, parent);
    if (choice == kTrustAlways)
        certificates_->SetTrusted();
    return choice != kNoTrust;
}

// The non-X509 branch deciphers what LoadPrivateKey has loaded, so callers load the file first.
// The password plays no part for an X509 signer, whose context comes from the certificate lists.
BOOL CCryptData::TakeSigningKey(BOOL x509, const CString& password, SigningKey& key) {
    if (x509) {
        key.context = X509SignerContext(x509Certificates_, certificates_);
        return key.context != nullptr;
    }
    DWORD length = 0;
    if (!sign_->DecryptPrivateKey(&key.privateKey.bytes, &length, password))
        return FALSE;
    key.privateKey.length = length;
    return TRUE;
}

// Once SignText has tried to load the key file, each of its ways out passes through here, so
// neither key buffers nor tokens outlast the attempt.
void CCryptData::DropKeyAndTokens() {
    sign_->FreeKeyBuffers();
    tokens_.DeleteAll();
}

BOOL CCryptData::SignText(std::u16string_view text, const CString& password, const CString& path,
                          CWnd* parent) {
    // Both flags are cleared up front, so that each early return below leaves the inkmark marked
    // as not signed.
    signedFlag_ = FALSE;
    chainValid_ = FALSE;
    CFontInfo font;
    if (!GetFontData(&font)) {
        ShowStop(ids::kCantGetFontData, parent);
        return FALSE;
    }
    ISecurity* security = nullptr;
    if (!context_->GetSecurity(&security))
        return FALSE;
    if (!SignerCertificateOf(certificates_)) {
        ShowStop(ids::kCountOfCertificates, parent);
        return FALSE;
    }

    // The user, never the signing itself, decides whether an unknown editor is trusted.
    const BOOL chainAccepted = AcceptChain(security, FALSE, parent);
    certificatesInTime_ = TRUE;
    if (!chainAccepted)
        return FALSE;
    const BOOL x509 = IsX509Signer();
    if (x509 && !AcceptX509Chain(security, TRUE, parent))
        return FALSE;
    chainValid_ = TRUE;
    // An empty path ends the signing without a message, with the chain already marked as valid.
    if (path.IsEmpty())
        return FALSE;

    if (!LoadPrivateKey(path)) {
        DropKeyAndTokens();
        ShowStop(ids::kCantOpenFile, parent);
        return FALSE;
    }
    if (!(sign_->GetFlags() & CSign::kHasTokenList))
        tokens_.SetFlags(CCardNumberList::kShowProductId);
    DWORD found = 0;
    int messageId = 0;
    // The token types found are kept in found, because AddSignedEvent needs them later for the
    // product id text.
    tokenCheckResult_ = tokens_.CheckTokens(&found, &messageId, password, TRUE);
    if (!tokenCheckResult_) {
        DropKeyAndTokens();
        context_->SetError(messageId);
        ShowStop(UINT(messageId), parent);
        return FALSE;
    }
    SigningKey key;
    if (!TakeSigningKey(x509, password, key)) {
        DropKeyAndTokens();
        ShowStop(ids::kCantGetPrivateKey, parent);
        return FALSE;
    }

    // SignaturesHold prefers a whole-text signature whenever its length is not 0, so an old one
    // left here would be checked in place of the new pieces. It is dropped only after all checks
    // have passed, so a signing refused earlier keeps it; a failure from here on does not bring it
    // back.
    CoTaskMemFree(signature_);
    signature_ = nullptr;
    signatureLength_ = 0;
    // What the signing records goes in before the pieces are signed, so that they bind it.
    GetSigningStationId(stationId_);
    if (!documentName_.IsEmpty())
        sign_->GetUserData()->SetMonikerName(documentName_);
    // The event must be added before GetShownDigest runs in the next statement, because the digest
    // covers the event history. If it cannot be added, nothing is signed.
    const BOOL recorded = AddSignedEvent(found, password);
    const BOOL signedText =
        recorded && SignPieces(text, font, key, x509, GetShownDigest(), &pieceSignatures_, security);
    if (signedText) {
        keyLocation_ = path;
    } else {
        // Takes back the signing event, and only if it was added; otherwise an older event would
        // be removed.
        if (recorded)
            events_.RemoveLast();
        ShowStop(SigningFailure(text, x509), parent);
    }
    DropKeyAndTokens();
    // An earlier verification says nothing about the new signatures.
    verificationDone_ = FALSE;
    signedFlag_ = signedText;
    return signedText;
}

BOOL CCryptData::AddSignedEvent(DWORD foundTypes, const CString& password) {
    CString eventText;
    if (tokens_.GetEventDetail() == CCardNumberList::kEventDescriptionsAndValues) {
        // The descriptions and values are deciphered into a local list, so tokens_ itself stays as
        // it was. If deciphering fails, the text stays empty and the event is still logged.
        CCardNumberList deciphered;
        deciphered.SetSecurityContext(context_.get());
        if (tokens_.DecryptTo(&deciphered, password))
            deciphered.BuildEventText(eventText);
    } else {
        tokens_.BuildEventText(eventText);
    }
    CString productId;
    if (tokens_.GetProductIdEventText(foundTypes, productId)) {
        // The comma is added only between two texts: "A" and "B" give "A,B", while a product id
        // alone gets no comma in front.
        if (!eventText.IsEmpty())
            eventText += ",";
        eventText += productId;
    }
    return events_.AddEvent(CSignEvent::kSigned, eventText.IsEmpty() ? nullptr : (const char*)eventText);
}

BOOL CCryptData::SignWithLoginDialog(std::u16string_view text, CWnd* parent) {
    if (!context_->IsSecurityValid()) {
        // A failure to create the security object is the more exact reason, so it is kept; any
        // other error is replaced by the general one.
        if (context_->GetError() != int(ids::kCantCreateSecurity))
            context_->SetError(int(ids::kCantAccessCsp));
        return FALSE;
    }
    LogInSetup setup;
    setup.parent = parent;
    setup.inkmark = this;
    setup.path = keyLocation_;
    // The setup gets its own copy of the text, since a view would depend on the caller's buffer.
    setup.signText = std::u16string(text);
    setup.mode = LogInSetup::kSign;
    return EngineDialogs().RunVerifyPassword(setup) == IDOK;
}

// Tries out password, key file, chain and tokens without storing a signature. With skipTokenCheck
// both the token check and the chain check are left out.
BOOL CCryptData::Login(std::u16string_view text, const CString& password, const CString& path, int* messageId,
                       BOOL skipTokenCheck, CWnd* parent) {
    tokenCheckResult_ = TRUE;
    const BOOL x509 = IsX509Signer();
    if (!SignerCertificateOf(certificates_) || (x509 && CountOf(x509Certificates_) < kX509ChainLeast))
        return FALSE;
    int ownMessage = 0;
    // Lets the rest of the method write the message id without asking whether the caller wanted
    // it.
    int& message = messageId ? *messageId : ownMessage;
    message = 0;
    chainValid_ = TRUE;
    CFontInfo font;
    ISecurity* security = nullptr;
    if (!GetFontData(&font) || !context_->GetSecurity(&security) || path.IsEmpty())
        return FALSE;
    if (!LoadPrivateKey(path)) {
        DropKeyAndTokens();
        return FALSE;
    }
    // A test signing proves that the password opens the key and that the key is the certificate's.
    BOOL tested = FALSE;
    {
        // The inner block ends the key's life, and with it the deciphered private key, before the
        // chain check can open a dialog and wait for the user.
        SigningKey key;
        if (!TakeSigningKey(x509, password, key)) {
            DropKeyAndTokens();
            return FALSE;
        }
        // For an X509 signer with skipTokenCheck, having found the matching context is enough and
        // no test signing takes place.
        tested = (x509 && skipTokenCheck) || TestSigning(text, font, key, x509, security);
    }
    sign_->FreeKeyBuffers();

    BOOL result = tested;
    // When the test failed or the checks are skipped, the chain is not examined here, and the flag
    // goes back to TRUE without changing the result.
    if (!tested || skipTokenCheck) {
        chainValid_ = TRUE;
    } else {
        result = CheckChainAtLogin(security, parent);
    }
    if (result && !skipTokenCheck) {
        tokenCheckResult_ = tokens_.CheckTokens(nullptr, &message, password, TRUE);
        if (!tokenCheckResult_) {
            sign_->FreeKeyBuffers();
            result = FALSE;
        }
    }
    // The tokens stay only when the token check itself failed. The flag starts as TRUE, so a
    // failed test signing or chain check also deletes them.
    if (tokenCheckResult_)
        tokens_.DeleteAll();
    return result;
}

// The signatures go into a local list, so pieceSignatures_ is not touched. The digest is taken
// once and used for both steps, so signing and verifying bind the same records.
BOOL CCryptData::TestSigning(std::u16string_view text, const CFontInfo& font, SigningKey& key, BOOL x509,
                             ISecurity* security) {
    CSignHashList trial;
    trial.SetErrorHolder(context_.get());
    const corvane::services::RecordsDigest shown = GetShownDigest();
    if (!SignPieces(text, font, key, x509, shown, &trial, security)) {
        context_->SetError(int(SigningFailure(text, x509)));
        return FALSE;
    }
    if (x509)
        return VerifyTextInPiecesX509(text, key.context, shown, &trial, security);
    TaskSecret publicKey;
    // Verifying with the certificate's public key is what exposes a private key that deciphers
    // well but belongs to another certificate.
    return PublicKeyOf(certificates_, publicKey) &&
           VerifyTextInPieces(text, font.fontBytes, font.fontLength, publicKey.bytes, publicKey.length, shown,
                              &trial, security);
}

// Sorts the chain's result three ways: an unknown editor is put to the user, an unsigned
// certificate passes without a word, and any other failure is shown and refused. Whether the chain
// was in time is noted in each case.
BOOL CCryptData::AcceptChain(ISecurity* security, BOOL retryOtherMaster, CWnd* parent) {
    ICertificate* invalid = nullptr;
    const HRESULT chain = VerifyChain(security, retryOtherMaster, &invalid);
    certificatesInTime_ = chain != AMBR_E_CERT_TIME;
    if (chain == AMBR_E_NOT_TRUSTED_EDITOR)
        return AcceptUnregisteredEditor(invalid, parent);
    if (FAILED(chain) && chain != AMBR_E_CERT_UNSIGNED) {
        ShowCertificateState(invalid, chain, parent);
        return FALSE;
    }
    return TRUE;
}

BOOL CCryptData::AcceptX509Chain(ISecurity* security, BOOL checkTime, CWnd* parent) {
    if (CountOf(x509Certificates_) < kX509ChainLeast) {
        context_->SetError(int(ids::kCountOfCertificates));
        ShowStop(ids::kCountOfCertificates, parent);
        return FALSE;
    }
    ICertificate* invalid = nullptr;
    const HRESULT hr = x509Certificates_->Verify(security, checkTime, &invalid);
    // The flag is only ever cleared here, never set, so that a good X509 chain does not hide a
    // time failure that AcceptChain has noted.
    if (hr == AMBR_E_CERT_TIME)
        certificatesInTime_ = FALSE;
    if (FAILED(hr)) {
        context_->SetError(int(ChainFailureReason(hr)));
        ShowCertificateState(invalid, hr, parent);
    }
    return SUCCEEDED(hr);
}

BOOL CCryptData::CheckChainAtLogin(ISecurity* security, CWnd* parent) {
    // Stays FALSE if the first chain is refused; the X509 chain is looked at only after the first
    // one has been accepted.
    chainValid_ = FALSE;
    if (!AcceptChain(security, TRUE, parent))
        return FALSE;
    chainValid_ = !IsX509Signer() || AcceptX509Chain(security, FALSE, parent);
    return chainValid_;
}

// Checks the chain before the signatures, since the public key comes from the chain. Quiet means
// that no event is logged and an unknown editor is refused without asking; other chain failures
// are still shown.
BOOL CCryptData::VerifyInkmark(std::u16string_view text, BOOL quiet, CWnd* parent,
                               const EarlierTexts& earlierTexts) {
    verificationDone_ = TRUE;
    verified_ = FALSE;
    chainValid_ = FALSE;
    context_->ClearError();
    // Records the reason and returns FALSE, so that a refusal is a single return statement.
    const auto refuse = [this](UINT reason) {
        context_->SetError(int(reason));
        return FALSE;
    };
    if (!HasSignature())
        return refuse(ids::kNoSignature);
    CFontInfo font;
    ISecurity* security = nullptr;
    if (!GetFontData(&font))
        return refuse(ids::kCantGetFontData);
    if (!context_->GetSecurity(&security))
        return FALSE;
    // A chain of any other shape speaks for no signer, however well each certificate verifies.
    if (!SignerCertificateOf(certificates_))
        return refuse(ids::kNotTheSignersSignatures);

    ICertificate* invalid = nullptr;
    const HRESULT chain = VerifyChain(security, TRUE, &invalid);
    certificatesInTime_ = chain != AMBR_E_CERT_TIME;
    if (FAILED(chain) && chain != AMBR_E_CERT_UNSIGNED) {
        // Quietly an unknown editor is not trusted: the text does not count as verified.
        const BOOL ask = !(chain == AMBR_E_NOT_TRUSTED_EDITOR && quiet);
        const int choice = ask ? ShowCertificateState(invalid, chain, parent) : kNoTrust;
        // Any answer but kNoTrust lets the verification go on, whichever chain failure was shown.
        if (choice == kNoTrust)
            return refuse(ChainFailureReason(chain));
        if (choice == kTrustAlways)
            certificates_->SetTrusted();
    }
    const BOOL x509 = IsX509Signer();
    if (x509 && !AcceptX509Chain(security, FALSE, parent))
        return FALSE;
    chainValid_ = TRUE;

    PieceSigner signer;
    signer.security = security;
    TaskSecret publicKey;
    if (x509) {
        signer.x509 = true;
        signer.x509Context = X509SignerContext(x509Certificates_, certificates_);
        if (!signer.x509Context)
            return refuse(ids::kNotTheSignersSignatures);
    } else {
        if (!PublicKeyOf(certificates_, publicKey))
            return refuse(ids::kNotVerifiedCertificates);
        signer.font = {font.fontBytes, font.fontLength};
        signer.key = {publicKey.bytes, publicKey.length};
    }
    // Taken before the event below is added, so the outcome of this run is not part of the records
    // it is checked against.
    signer.shown = GetShownDigest();
    const BOOL result = SignaturesHold(signer, text);
    if (!quiet)
        events_.AddEvent(result ? CSignEvent::kVerified : CSignEvent::kInvalid, nullptr);
    verified_ = result;
    // The reason is worked out only after a failure, because it can take several more
    // verifications.
    return result || refuse(VerificationFailure(signer, text, earlierTexts));
}

BOOL CCryptData::SignaturesHold(const PieceSigner& signer, std::u16string_view text) {
    // A whole-text signature takes precedence; the piece list counts only when there is none.
    if (signatureLength_ != 0)
        return SUCCEEDED(corvane::services::VerifyWholeText(signer, text, {signature_, signatureLength_}));
    return VerifyPieceList(signer, text, &pieceSignatures_);
}

// The signer is taken by value, so switching its form here does not reach the caller. A match
// found below only selects the message: VerifyInkmark has already settled on FALSE.
UINT CCryptData::VerificationFailure(PieceSigner signer, std::u16string_view text,
                                     const EarlierTexts& earlierTexts) {
    if (HoldsNul(text))
        return ids::kTextHoldsNul;
    // Never verified, only recognised: the earlier form bound none of the records the inkmark shows.
    signer.form = PieceForm::Earlier;
    if (SignaturesHold(signer, text))
        return ids::kSignedInEarlierForm;
    // The callback may be empty, and it is called only at this point, so the earlier texts are not
    // asked for when the current text verifies.
    if (earlierTexts) {
        for (const std::u16string& earlier : earlierTexts()) {
            // Each earlier text is tried in both forms, so two texts take up to four checks; the
            // first match ends the search.
            for (const PieceForm form : {PieceForm::Current, PieceForm::Earlier}) {
                signer.form = form;
                if (SignaturesHold(signer, earlier))
                    return ids::kSignedInEarlierForm;
            }
        }
    }
    return ids::kDocumentChanged;
}

// Records an error only when the check fails and does not clear one left from before.
BOOL CCryptData::CheckTokens(const char* password) {
    int messageId = 0;
    tokenCheckResult_ = tokens_.CheckTokens(nullptr, &messageId, password, TRUE);
    if (!tokenCheckResult_)
        context_->SetError(messageId);
    return tokenCheckResult_;
}
