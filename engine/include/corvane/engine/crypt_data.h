// CCryptData: one inkmark in memory with all of its parts, its certificate chain, the signature state of
// the document it is embedded in, and the error-and-security context through which every operation reports
// its failure. It leaves memory as the inkmark file (an ordered array of records that the storage object
// packs into one stream "AmbrelStream") or as the embedded state of a document (the object's own record,
// the same parts without the private key and token list, and the document's identifier list).
#pragma once

#include "corvane/engine/keys_part.h"
#include "corvane/engine/piece_signatures.h"
#include "corvane/engine/sig_show.h"
#include "corvane/engine/sign_events.h"
#include "corvane/engine/sign_ids.h"
#include "corvane/engine/token_list.h"
#include "corvane/services/certificates.h"
#include "corvane/services/common/text_pieces.h"
#include "corvane/services/signature.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CWnd;
struct HWND__;
class IDefinitions;

namespace corvane::engine {
struct SigningKey;
}

class CCryptData : public CObject {
    DECLARE_SERIAL(CCryptData)
public:
    // Takes the shared storage object and a certificate list holding the suite's master; a failure leaves
    // the member null and shows later in the operations that need it.
    CCryptData();
    CCryptData(const CCryptData&) = delete;
    CCryptData& operator=(const CCryptData&) = delete;
    ~CCryptData() override;

    // The object's record: the whole-text signature, the key location, the signer's notes, the reserved
    // word, the piece signatures (only without a whole-text signature), the marker 1 and the station id. A
    // record that ends before the marker keeps the station id. Loading replaces nothing unless the whole
    // record was read. Errors: ids::kInvalidClassName (another class), ids::kCantWriteData (not written),
    // ids::kFileNotReadable (not read).
    void Serialize(CArchive& ar) override;

    // ---- the inkmark file and the embedded state (records from *index on; `capacity` slots)

    // Writes the whole inkmark file; 1 when the last storage call succeeded. A key kept on a smart card is
    // left out of the file and then written to the card, which fails with ids::kCantSaveKeyToToken (no
    // storage handles it).
    BOOL SaveToFile(CString path);
    // Reads an inkmark file after a trial load into temporary parts (which shows message
    // ids::kFileNotReadable over `messageParent`, or system-modal without one, when it fails). With
    // `dropKeyAndTokens` the private key and token bindings are dropped after the load, for LoadPrivateKey to
    // read again at log-in. A failure leaves the object as it was, with ids::kFileNotReadable as its error.
    BOOL Open(const char* path, BOOL dropKeyAndTokens, CWnd* messageParent);
    // 1 when the last Open failed in its trial load, which has shown its message already: the caller then
    // shows nothing more, or the user would read the same failure twice.
    BOOL IsOpenFailureShown() const { return openFailureShown_; }
    // The signer's private-key record from the file `location`, or from the smart card for exactly "PCSC"
    // (ids::kCantLoadKeyFromToken: no storage handles cards), and the token list from the inkmark file when
    // there is one. The key stays enciphered.
    BOOL LoadPrivateKey(CString location);
    BOOL SerializeInkmarkRecords(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);
    // The records both forms share: the keys part's five, the signer's chain, an X509 signer's list, the
    // history and the drawing.
    HRESULT SerializeParts(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);
    // The embedded state after the caller's own records: the object's record, the shared parts and, when a
    // slot is left, the identifier list.
    HRESULT SerializeToBlobs(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);
    // The trial load of a file's records; the object is not changed.
    BOOL LoadRecords(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, CWnd* messageParent);

    // ---- signing and verifying a document's text (UTF-16, as the host holds it), piece by piece

    // Every piece's signature binds, beside the text, the digest of what the inkmark shows as its signer's
    // (services/common/shown_records.h): the font, the user data's shown values with the name of the
    // document the inkmark last signed, the caption lines, the object states, the notes, the signing
    // station, the history up to the signing and the drawing. A chain speaks for a signer only in its one
    // shape (services/common/signer_certificate.h).

    // Signs `text` with the private key of the inkmark file `path` (or "PCSC": the smart card) deciphered
    // under `password`, after the chain check and the machine token check; the piece signatures replace
    // the old ones. The signing's station id, the host's document name (SetMonikerName) and the "Signed"
    // event are recorded before the pieces are signed, so that the signatures bind them; a failed signing
    // takes the event back. An editor certificate not registered as trusted is signed under only when the
    // user trusts it in the certificate-state dialog. Shows its own messages.
    BOOL SignText(std::u16string_view text, const CString& password, const CString& path, CWnd* parent);
    // The control's and the server's way to sign: the signer log-in dialog, whose OK signs; 1 when it
    // ended with OK. The caller then reads GetLastError and TakeSignedFlag.
    BOOL SignWithLoginDialog(std::u16string_view text, CWnd* parent);
    // Proves that `password` opens the signer's private key and that the key is the signer certificate's
    // (a test signing of `text`), then checks the chain and the tokens. Shows only certificate-state
    // dialogs; a failed token check leaves its message id in *messageId.
    BOOL Login(std::u16string_view text, const CString& password, const CString& path, int* messageId,
               BOOL skipTokenCheck, CWnd* parent);
    // The document's text as earlier versions of a host took it, asked for only when the text does not
    // verify (see VerifyInkmark).
    using EarlierTexts = std::function<std::vector<std::u16string>()>;
    // Verifies `text` against the piece signatures (or the whole-text signature) and the chains. `quiet`
    // asks nothing about an unknown editor (the text then does not count as verified) and records no event.
    // A failure leaves its reason in the context (GetLastError) for the caller to tell the user: the issuer
    // unknown or untrusted, a certificate's result, another signer's signatures (a chain of
    // another shape, an X509 list with another key), a text holding a NUL, the document changed, or
    // "signed in an earlier form: sign again" when the signatures hold in the form signatures had before
    // they bound the shown records, or over one of `earlierTexts` in either form. Neither counts as
    // verified.
    BOOL VerifyInkmark(std::u16string_view text, BOOL quiet, CWnd* parent,
                       const EarlierTexts& earlierTexts = {});
    // The machine token check alone; a failure's message id becomes the error.
    BOOL CheckTokens(const char* password);
    // ---- making and changing an inkmark; each shows the messages its description names, and leaves any
    // other failure for ShowLastError. A cancel (ids::kDialogCanceled) is cleared and shown by nobody.

    // A new inkmark from the editor's font file (its face name and path) and drawing: the issuer's
    // credentials, the definitions sheet for a new inkmark, a new key pair and signer certificate, and the
    // file the sheet named. Ends with the success message and 1, or 0.
    BOOL Create(const CString& faceName, const CString& fontFile, const CSigShow& drawing, CWnd* parent);
    // A new inkmark from `source` (opened with its key and tokens dropped, then logged in with `password`):
    // its drawing, font, user data, caption, object states and tokens, a new certificate from the current
    // issuer, and the source's key pair when `password` deciphers it (else a new one).
    BOOL Duplicate(CCryptData* source, const CString& password, CWnd* parent);
    // Turns a saved sheet of a new inkmark into its substance: the signer certificate (a child of the last
    // certificate of the chain, holding the key before the issuer signs it), the key pair (`privateKey`
    // null: a new one; otherwise the given task-memory key, which this call wipes and frees), the private key
    // enciphered under the sheet's password, the password signature, tokens, caption and object states.
    BOOL ApplyDefinitions(IDefinitions* sheet, BOOL issuerIsX509, BYTE* privateKey, DWORD privateKeyLength,
                          const BYTE* publicKey, DWORD publicKeyLength);
    // The sheet's sign policy into the signer certificate's "Sign Policy"; ids::kCantCreateCertificate when
    // it cannot be.
    BOOL ApplySignPolicy(IDefinitions* sheet);
    // Renews one inkmark file that the user chooses: its chain becomes the built-in master, the current
    // issuer certificate and its signer certificate, which the current issuer signs again when it no longer
    // verifies under it and was signed by an issuer certificate this issuer knows. Shows its messages.
    BOOL UpdateCertificatesInFiles();
    // The definitions sheet over this inkmark in `mode` (1: its owner's file; 2: an inkmark in a signed
    // document, `signedText` what it signed; `verificationText` ends the Primary page's results caption),
    // run modally, and what was changed applied: in mode 1 after the owner's log-in the file is written
    // again, in mode 2 nothing is written. The sheet's result, or 0 when the sign policy could not be
    // written.
    int EditProperties(int mode, std::u16string_view signedText, const char* verificationText, CWnd* parent);
    // The owner's log-in for the editor's duplicate command: 1 with *password the password it accepted.
    BOOL AskForInkmark(CString* path, CString* password, CWnd* parent);

    // ---- accessors

    CSign* GetSign() { return sign_.get(); }
    CSigShow* GetSigShow() { return &drawing_; }
    CSignEventList* GetEventList() { return &events_; }
    CSignHashList* GetPieceSignatures() { return &pieceSignatures_; }
    CSignIDList* GetSignIdList() { return &signIds_; }
    CCardNumberList* GetTokens() { return &tokens_; }
    // Borrowed: the object keeps its reference. The X509 slot may be linked or unlinked by its user.
    IEnumCertificate* GetCertificateList() const { return certificates_; }
    IEnumCertificate** GetX509CertificateSlot() { return &x509Certificates_; }
    CSecurityContext* GetContext() const { return context_.get(); }

    CWatermark* GetWatermark() { return sign_->GetWatermark(); }
    void SetWatermark(const CWatermark* watermark);
    CObjectState* GetObjectState() { return sign_->GetObjectStates(); }
    void SetObjectState(const CObjectState* states);
    CaptionLine* GetCaptionLine(int index) { return &sign_->GetWatermark()->GetLine(index); }
    int GetCaptionLineCount() const { return CWatermark::kLineCount; }
    // 1 with the face name copied and the font data's own bytes (not copied); 0 without a whole font.
    BOOL GetFontData(CFontInfo* out);
    // 0 when the signer name is empty.
    BOOL GetUserData(CUserInfo* out);
    // Stores the five values and makes the password signature with the keys part's private key, enciphered
    // under `password`; the key given is not used.
    BOOL SetUserData(const CUserInfo& info, const CString& password, const BYTE* privateKey, DWORD length);
    // The name of the document the inkmark last signed, which the signatures bind.
    CString GetMonikerName() { return sign_->GetUserData()->GetMonikerName(); }
    // The name of the document the host holds the inkmark in now; it becomes the inkmark's document name
    // when the inkmark next signs, and changes nothing signed before.
    void SetMonikerName(const CString& name) { documentName_ = name; }
    const CString& GetHostDocumentName() const { return documentName_; }
    BOOL CheckPassword(const CString& password) { return sign_->GetUserData()->CheckPassword(password); }
    CString GetKeyLocation() const { return keyLocation_; }
    CString GetFileName() const { return fileName_; }
    BOOL IsKeyOnCard() const { return keyOnCard_; }
    void SetKeyOnCard(BOOL onCard) { keyOnCard_ = onCard; }

    BOOL IsVerificationDone() const { return verificationDone_; }
    BOOL IsVerified() const { return verified_; }
    BOOL IsChainValid() const { return chainValid_; }
    BOOL IsCertificateInTime() const { return certificatesInTime_; }
    BOOL GetTokenCheckResult() const { return tokenCheckResult_; }
    // 0 without a certificate list; else what the list's IsX509CertList stores.
    BOOL IsX509CertList() const;
    BOOL IsX509Signer() const { return sign_->IsX509Signer(); }
    void SetModified() { modified_ = TRUE; }
    void ClearModified() { modified_ = FALSE; }
    BOOL IsModified() const { return modified_; }
    void SetMailRequest(BOOL request) { mailRequest_ = request; }
    BOOL GetMailRequest() const { return mailRequest_; }
    // The signed flag, which is cleared by the call.
    BOOL TakeSignedFlag();
    void SetEditorMode(BOOL mode) { editorMode_ = mode; }
    BOOL GetEditorMode() const { return editorMode_; }
    DWORD GetShowOption() const { return drawing_.GetShowOption(); }
    // Borrowed: certificate 1 of the chain.
    BOOL GetIssuerCertificate(ICertificate** out) const;
    // The sign policy of the signer's certificate that applies to the signer.
    BOOL GetSignPolicy(CString* out) const;

    int GetLastError() const { return context_->GetError(); }
    // The last failure's message over `parent`; nothing when there is none.
    void ShowLastError(HWND__* parent) const;
    void ShowLastError(CWnd* parent) const;
    // With no owner window.
    void ShowLastError(std::nullptr_t) const { ShowLastError(static_cast<CWnd*>(nullptr)); }

    // The OR of the bindings' types.
    DWORD GetTokenTypes() const { return tokens_.GetTypes(); }
    void ClearTokenList() { tokens_.DeleteAll(); }
    // A plain copy of the bindings, or (with `decipher`) their values deciphered under `password` (1 for an
    // empty list, `out` untouched).
    BOOL GetTokenList(CCardNumberList* out, BOOL decipher, const char* password);

    BOOL HasSignIDs() const { return signIds_.IsNotEmpty(); }
    // Adds in ascending order; an identifier already there leaves the list as it was and answers 1.
    BOOL AddSignID(DWORD id);
    BOOL GetLastSignID(DWORD* out);
    BOOL GetSignIDAt(int index, DWORD* out) { return signIds_.GetIdAt(index, out); }
    // Font data, user data, and a piece signature or a whole-text signature.
    BOOL HasSignature() const;
    // The digest of what the inkmark shows as its signer's, which every piece's signature binds.
    corvane::services::RecordsDigest GetShownDigest() const;

    const CString& GetSignerNotes() const { return signerNotes_; }
    void SetSignerNotes(const CString& notes) { signerNotes_ = notes; }
    const CString& GetStationId() const { return stationId_; }
    DWORD GetReserved() const { return reserved_; }
    DWORD GetSignatureLength() const { return signatureLength_; }
    const BYTE* GetSignature() const { return signature_; }

private:
    // The chain check, with one retry under the other built-in master when asked.
    HRESULT VerifyChain(ISecurity* security, BOOL retryOtherMaster, ICertificate** invalid);
    // The certificate-state dialog for an editor not registered as trusted: 1 when the user trusts it
    // (always: registered now; or this time), 0 for no trust.
    BOOL AcceptUnregisteredEditor(ICertificate* editor, CWnd* parent);
    // The signer's chain: accepted when it verifies, when its editor certificate is unsigned, or when the
    // user trusts an editor not registered; any other refusal is shown in the certificate-state dialog.
    BOOL AcceptChain(ISecurity* security, BOOL retryOtherMaster, CWnd* parent);
    // An X509 signer's own list: at least two certificates (message ids::kCountOfCertificates) and its chain;
    // `failure` receives the chain's result.
    BOOL AcceptX509Chain(ISecurity* security, BOOL checkTime, CWnd* parent);
    BOOL CheckChainAtLogin(ISecurity* security, CWnd* parent);
    BOOL TakeSigningKey(BOOL x509, const CString& password, corvane::engine::SigningKey& key);
    BOOL TestSigning(std::u16string_view text, const CFontInfo& font, corvane::engine::SigningKey& key,
                     BOOL x509, ISecurity* security);
    BOOL AddSignedEvent(DWORD foundTypes, const CString& password);
    // Whether the signatures (the whole-text one, or the pieces) hold for `signer` over `text`.
    BOOL SignaturesHold(const corvane::services::PieceSigner& signer, std::u16string_view text);
    // Why signatures that do not hold over `text` were refused.
    UINT VerificationFailure(corvane::services::PieceSigner signer, std::u16string_view text,
                             const EarlierTexts& earlierTexts);
    void DropKeyAndTokens();
    // The applied new inkmark with `drawing` into the file the sheet chose, handed to the mail composer
    // when the sheet asked for it.
    void SaveNewInkmark(IDefinitions& sheet, const CSigShow& drawing, DWORD showOption, CWnd* parent);
    // The owner's chain check before the sheet opens: an editor not registered here counts only when the
    // user trusts it; any other failure is shown, and the sheet opens anyway.
    void CheckChainForSheet(CWnd* parent);
    // The owner's password, bindings and user data from the sheet, then the file. When any of them cannot be
    // completed nothing is written, ids::kCantWriteData is shown, and the object keeps what the file holds.
    BOOL ApplyOwnerChanges(IDefinitions& sheet);
    // What the sheet changed in a signed document: locked, only the suspension of the caption lines the
    // signer allowed to be suspended; after the signer's log-in, a change to anything the signatures bind
    // is applied with a new signature of `signedText` (and an "Updated" event), or not at all, and the
    // signer is told which.
    void ApplyToSignedDocument(IDefinitions& sheet, BOOL unlocked, std::u16string_view signedText,
                               CWnd* parent);
    friend struct SignedDocumentSnapshot;

    // Loads the file's records from slot 0 into the given parts (the object's own, or the trial's).
    struct Parts;
    BOOL SerializeInkmarkRecords(Parts& parts, RAW_SIGNDATA* records, DWORD* index, DWORD capacity,
                                 BOOL loading);
    HRESULT SerializeParts(Parts& parts, RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);
    Parts OwnParts();

    BOOL mailRequest_ = FALSE;
    BOOL signedFlag_ = FALSE;
    BOOL modified_ = FALSE;
    BOOL chainValid_ = FALSE;
    BOOL certificatesInTime_ = FALSE;
    BOOL tokenCheckResult_ = FALSE;
    BOOL editorMode_ = FALSE;
    BOOL verified_ = FALSE;
    BOOL verificationDone_ = FALSE;
    std::unique_ptr<CSign> sign_;
    IEnumCertificate* certificates_ = nullptr;
    IEnumCertificate* x509Certificates_ = nullptr;
    CSigShow drawing_;
    CSignEventList events_;
    CSignHashList pieceSignatures_;
    CCardNumberList tokens_;
    CSignIDList signIds_;
    DWORD signatureLength_ = 0;
    BYTE* signature_ = nullptr; // task memory
    CString signerNotes_;
    CString stationId_;
    CString keyLocation_;
    CString fileName_;
    CString documentName_;
    ISignatureStorage* storage_ = nullptr;
    std::unique_ptr<CSecurityContext> context_;
    DWORD reserved_ = 0;
    BOOL keyOnCard_ = FALSE;
    BOOL openFailureShown_ = FALSE;
};

// The engine's last failure over `parent`, unless there is none or the file's trial load has shown it
// already (the user would otherwise read the same failure twice).
void ShowInkmarkFailure(const CCryptData& inkmark, CWnd* parent);
