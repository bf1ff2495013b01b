// Showing an inkmark's properties in the definitions sheet and applying what its owner or signer changed:
// caption settings, object states, notes and key location, a new password, the token bindings, the sign
// policy, an "Updated" event and the inkmark file. In a signed document the signatures bind what the inkmark
// shows: a reader changes only what hides (the suspension of lines the signer allowed to be suspended), and
// the signer's changes after the log-in are applied with a new signature of the document, or not at all.
#include "context/task_secret.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/definitions_sheet.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/services/certificates.h"
#include "corvane/services/results.h"

#include <cstring>
#include <vector>

using namespace corvane::engine;

namespace {

// What a password change replaces, kept so that a change that cannot be completed leaves the object with
// the key enciphered under the old password, as the file still has it.
struct OwnerSnapshot {
    explicit OwnerSnapshot(CSign& sign, const CCardNumberList& tokens)
        : userData(*sign.GetUserData()), flags(sign.GetFlags()) {
        RAW_SIGNDATA record{};
        DWORD index = 0;
        if (SUCCEEDED(sign.SerializeSignerKeyToBlob(&record, &index, 1, FALSE)) && record.lpData)
            keyRecord.assign(record.lpData, record.lpData + record.dwSize);
        FreeTaskSecret(record.lpData, record.dwSize);
        this->tokens.Copy(tokens);
    }
    ~OwnerSnapshot() {
        if (!keyRecord.empty())
            OPENSSL_cleanse(keyRecord.data(), keyRecord.size());
    }
    void Restore(CSign& sign, CCardNumberList& current, CSecurityContext* context) {
        RAW_SIGNDATA record{DWORD(keyRecord.size()), keyRecord.data(), 0};
        DWORD index = 0;
        sign.SerializeSignerKeyToBlob(&record, &index, 1, TRUE);
        sign.SetUserData(userData);
        sign.SetErrorHolder(context);
        sign.SetFlags(flags);
        current.Copy(tokens);
    }

    CUserData userData;
    DWORD flags;
    std::vector<BYTE> keyRecord;
    CCardNumberList tokens;
};

} // namespace

// What a signer's changes to a signed document and their new signature replace, kept so that changes whose
// signature could not be made leave the document as it was signed.
struct SignedDocumentSnapshot {
    explicit SignedDocumentSnapshot(CCryptData& ink)
        : notes(ink.signerNotes_), keyLocation(ink.keyLocation_), stationId(ink.stationId_),
          documentName(ink.GetMonikerName()), events(ink.events_.GetCount()),
          wholeSignature(ink.signature_, ink.signature_ + ink.signatureLength_) {
        caption = *ink.GetWatermark();
        states = *ink.GetObjectState();
    }
    // The signatures, taken out of the inkmark just before it signs again.
    void KeepSignatures(CCryptData& ink) { pieces.TakeItemsFrom(ink.pieceSignatures_); }
    void Restore(CCryptData& ink) {
        ink.SetWatermark(&caption);
        ink.SetObjectState(&states);
        ink.signerNotes_ = notes;
        ink.keyLocation_ = keyLocation;
        ink.stationId_ = stationId;
        ink.sign_->GetUserData()->SetMonikerName(documentName);
        while (ink.events_.GetCount() > events)
            ink.events_.RemoveLast();
        ink.pieceSignatures_.TakeItemsFrom(pieces);
        CoTaskMemFree(ink.signature_);
        ink.signature_ = nullptr;
        ink.signatureLength_ = 0;
        if (!wholeSignature.empty()) {
            ink.signature_ = static_cast<BYTE*>(CoTaskMemAlloc(wholeSignature.size()));
            if (ink.signature_) {
                std::memcpy(ink.signature_, wholeSignature.data(), wholeSignature.size());
                ink.signatureLength_ = DWORD(wholeSignature.size());
            }
        }
    }

    CWatermark caption;
    CObjectState states;
    CString notes;
    CString keyLocation;
    CString stationId;
    CString documentName;
    size_t events;
    std::vector<BYTE> wholeSignature;
    CSignHashList pieces;
};

void CCryptData::ApplyToSignedDocument(IDefinitions& sheet, BOOL unlocked, std::u16string_view signedText,
                                       CWnd* parent) {
    const CWatermark& chosen = *sheet.GetWatermark();
    if (!unlocked) {
        // A reader changes nothing the signatures bind.
        for (int i = 0; i < CWatermark::kLineCount; ++i) {
            CaptionLine& line = GetWatermark()->GetLine(i);
            if (line.allowToSuspend)
                line.suspendCaption = chosen.GetLine(i).suspendCaption;
        }
        return;
    }
    const BOOL signedBefore = HasSignature();
    const corvane::services::RecordsDigest signedRecords = GetShownDigest();
    SignedDocumentSnapshot before(*this);
    SetWatermark(&chosen);
    SetObjectState(sheet.GetObjectState());
    signerNotes_ = sheet.GetSignerNotes();
    keyLocation_ = sheet.GetInkmarkPath();
    const CString tokenText = sheet.GetLoginTokenText();
    const auto recordUpdate = [&] {
        events_.AddEvent(CSignEvent::kUpdated, tokenText.IsEmpty() ? nullptr : tokenText.str().c_str());
    };
    // Nothing signed with the inkmark yet: its first signing binds what is applied now.
    if (!signedBefore) {
        if (IsModified())
            recordUpdate();
        return;
    }
    // Only what the signatures leave free changed (a suspension, the key location).
    if (GetShownDigest() == signedRecords)
        return;
    recordUpdate();
    CString signerName, description, password;
    sheet.GetSignerTexts(&signerName, &description, &password);
    before.KeepSignatures(*this);
    if (SignText(signedText, password, keyLocation_, parent)) {
        EngineMessageBox(ids::kChangesSignedWithDocument, parent, MB_ICONINFORMATION);
        return;
    }
    before.Restore(*this);
    EngineMessageBox(ids::kChangesNotApplied, parent, MB_ICONSTOP);
}

void CCryptData::CheckChainForSheet(CWnd* parent) {
    ISecurity* security = nullptr;
    chainValid_ = FALSE;
    certificatesInTime_ = TRUE;
    if (!context_->GetSecurity(&security))
        return;
    ICertificate* invalid = nullptr;
    const HRESULT hr = VerifyChain(security, TRUE, &invalid);
    if (hr == AMBR_E_CERT_TIME)
        certificatesInTime_ = FALSE;
    if (SUCCEEDED(hr) || hr == AMBR_E_CERT_UNSIGNED)
        chainValid_ = TRUE;
    else if (hr == AMBR_E_NOT_TRUSTED_EDITOR)
        // Trust in an editor not registered here comes only from the user's choice.
        chainValid_ = AcceptUnregisteredEditor(invalid, parent);
    else
        ShowCertificateState(invalid, hr, parent);
}

BOOL CCryptData::ApplyOwnerChanges(IDefinitions& sheet) {
    CUserInfo info;
    CString password;
    sheet.GetSignerTexts(&info.signerName, &info.description, &password);
    sheet.GetUserTimes(&info.created, &info.modified);
    TaskSecret key;
    int keyLength = 0;
    sheet.GetSignerPrivateKey(&key.bytes, &keyLength);
    key.length = ULONG(keyLength);
    CCardNumberList chosen;
    chosen.Copy(sheet.SignerPage().GetTokenList());
    chosen.SetSecurityContext(context_.get());

    OwnerSnapshot before(*sign_, tokens_);
    if (chosen.IsEmpty()) {
        tokens_.DeleteAll();
        sign_->SetFlags(sign_->GetFlags() & ~CSign::kHasTokenList);
    } else if (!tokens_.EncryptTo(&chosen, password)) {
        if (context_->GetError() == 0)
            context_->SetError(int(ids::kCantEncryptData));
    } else {
        tokens_.SetMatchMode(chosen.GetMatchMode());
        sign_->SetFlags(sign_->GetFlags() | CSign::kHasTokenList);
    }
    // The file is written only when the key, its password signature and the bindings all agree with the
    // new password; otherwise the object goes back to what the file holds.
    const BOOL changed = context_->GetError() == 0 &&
                         sign_->ReencryptPrivateKey(key.bytes, key.length, password) &&
                         SetUserData(info, password, key.bytes, key.length);
    if (!changed) {
        before.Restore(*sign_, tokens_, context_.get());
        EngineMessageBox(ids::kCantWriteData, nullptr, MB_ICONSTOP);
        return FALSE;
    }
    if (!SaveToFile(fileName_)) {
        EngineMessageBox(ids::kCantWriteData, nullptr, MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

int CCryptData::EditProperties(int mode, std::u16string_view signedText, const char* verificationText,
                               CWnd* parent) {
    signedFlag_ = FALSE;
    std::unique_ptr<IDefinitions> sheet = EngineDialogs().NewDefinitions(ids::kDefinitionsCaption, parent, 0);
    if (!sheet) {
        ClearTokenList();
        return IDCANCEL;
    }
    const CTime now = CTime::GetCurrentTime();
    CUserInfo user;
    GetUserData(&user);
    CFontInfo font;
    GetFontData(&font);
    sheet->SetMode(mode, this);
    sheet->UserPage().SetUserData(mode, now, user.created, user.modified, user.signerName, user.description,
                                  signerNotes_);
    sheet->UserPage().SetVerificationText(verificationText);
    sheet->SetFontData(font);
    IDefSignerPage& options = sheet->SignerPage();
    options.SetModeWithDocument(mode, keyLocation_, signedText);
    if (mode > kDefinitionsOwner && !stationId_.IsEmpty())
        options.SetStationId(stationId_);
    options.SetTokensEditable(editorMode_);
    const DWORD showOption = drawing_.GetShowOption();
    sheet->WaterPage().SetMode(mode);
    sheet->CertPage().SetCertificateContext(certificates_, &x509Certificates_, mode, now);
    sheet->SetWatermark(GetWatermark());
    sheet->SetObjectState(GetObjectState());
    if (mode == kDefinitionsOwner)
        CheckChainForSheet(parent);
    else
        VerifyInkmark(signedText, TRUE, nullptr);
    options.SetCryptData(certificates_);
    ClearModified();

    const INT_PTR result = sheet->DoModal();
    if (result != IDOK) {
        ClearTokenList();
        return int(result);
    }
    const BOOL unlocked = sheet->IsUnlocked();
    if (unlocked && !options.IsDefaultPolicy() && !ApplySignPolicy(sheet.get()))
        return 0;
    if (!unlocked && mode <= kDefinitionsOwner)
        return int(result);
    drawing_.SetShowOption(showOption);
    if (mode > kDefinitionsOwner) {
        if (mode <= kDefinitionsShownOnly)
            ApplyToSignedDocument(*sheet, unlocked, signedText, parent);
        ClearTokenList();
        return int(result);
    }
    SetWatermark(sheet->GetWatermark());
    SetObjectState(sheet->GetObjectState());
    if (unlocked && IsModified()) {
        const CString tokenText = sheet->GetLoginTokenText();
        events_.AddEvent(CSignEvent::kUpdated, tokenText.IsEmpty() ? nullptr : tokenText.str().c_str());
    }
    ApplyOwnerChanges(*sheet);
    return int(result);
}

BOOL CCryptData::AskForInkmark(CString* path, CString* password, CWnd* parent) {
    LogInSetup setup;
    setup.parent = parent;
    setup.inkmark = this;
    setup.path = path ? *path : CString();
    setup.mode = LogInSetup::kEdit;
    setup.skipTokenCheck = TRUE;
    CString accepted;
    setup.acceptedPassword = &accepted;
    if (EngineDialogs().RunVerifyPassword(setup) != IDOK)
        return FALSE;
    if (password)
        *password = accepted;
    return TRUE;
}
