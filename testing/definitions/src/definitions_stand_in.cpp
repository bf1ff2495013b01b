/*
 * Keeps the values of a definitions sheet in plain page structs, which the engine's setters fill,
 * a script edits and the getters read back. The mode set by SetMode steers the rest: 0 is a new
 * inkmark, 1 needs the owner's password to decipher the private key, and 2 unlocks with whatever
 * password is given. Logging in unlocks the pages, and saving takes effect only on unlocked pages,
 * so a script that wants its values saved must have the sheet unlocked first.
 */
#include "corvane/testing/definitions_stand_in.h"

#include "corvane/com/memory.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"

#include <cstring>
#include <ctime>
#include <openssl/crypto.h>

namespace corvane::testing {

// Called on 5 June at 14:30, it gives 5 June 00:00:00 to 5 June 23:59:59 of the next year, in
// local time. mktime normalises a day that the next year lacks, so 29 February ends on 1 March.
void NewCertificateDates(CTime today, CCertInfo& info) {
    const time_t now = today.GetTime();
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    info.validFrom = CTime(std::mktime(&day));
    day.tm_year += 1;
    day.tm_hour = 23;
    day.tm_min = day.tm_sec = 59;
    info.validTo = CTime(std::mktime(&day));
}

void UserPageValues::SetModeAndTime(int pageMode, CTime current) {
    mode = pageMode;
    now = current;
}

void UserPageValues::SetUserData(int pageMode, CTime current, CTime made, CTime changed, const CString& name,
                                 const CString& text, const CString& ownNotes) {
    SetModeAndTime(pageMode, current);
    created = made;
    modified = changed;
    signerName = name;
    description = text;
    notes = ownNotes;
}

void CertPageValues::SetCertificateContext(IEnumCertificate* chain, IEnumCertificate** slot, int pageMode,
                                           CTime day) {
    list = chain;
    signerX509Slot = slot;
    mode = pageMode;
    today = day;
    // Only a new inkmark gets fresh dates, role and id; in the other modes the texts and the id
    // stay as they were.
    if (pageMode != 0)
        return;
    NewCertificateDates(day, texts);
    texts.certificateRole = LoadEngineString(corvane::engine::ids::kSignerRole);
    // The id is built from the time in seconds: a time of 1000 gives "Sign1000", and two
    // certificates made in the same second share an id.
    certificateId.Format("Sign%ld", long(day.GetTime()));
}

void SignerPageValues::SetMode(int pageMode) {
    mode = pageMode;
    location.Empty();
    signedText.clear();
}

void SignerPageValues::SetModeWithDocument(int pageMode, const CString& fileLocation,
                                           std::u16string_view text) {
    mode = pageMode;
    location = fileLocation;
    signedText = text;
}

// The caller receives a CoTaskMemAlloc block of its own. An empty policy still allocates one byte,
// so it comes back as a block with length 0 and is not mistaken for a lack of memory.
BOOL SignerPageValues::GetSignPolicy(void** bytes, DWORD* length) {
    if (policyFails || !bytes || !length)
        return FALSE;
    *bytes = CoTaskMemAlloc(signPolicy.empty() ? 1 : signPolicy.size());
    if (!*bytes)
        return FALSE;
    std::memcpy(*bytes, signPolicy.data(), signPolicy.size());
    *length = DWORD(signPolicy.size());
    return TRUE;
}

DefinitionsStandIn::DefinitionsStandIn(UINT captionId, CWnd* parent, UINT page)
    : CDialog(DialogTemplate{captionId,
                             LoadEngineString(captionId),
                             260,
                             220,
                             {
                                 {IDOK, ControlKind::DefPushButton, "Save", 7, 200, 50, 14},
                                 {IDCANCEL, ControlKind::PushButton, "Cancel", 60, 200, 50, 14},
                             }},
              parent),
      firstPage(page) {}

void DefinitionsStandIn::SetMode(int sheetMode, CCryptData* inkmark) {
    mode = sheetMode;
    owner = inkmark;
}

void DefinitionsStandIn::SetFontFile(const CString& face, const CString& file) {
    faceName = face;
    fontFile = file;
}

void DefinitionsStandIn::SetFontData(const CFontInfo& font) {
    faceName = font.faceName;
    fontBytes = font.fontBytes;
    fontLength = font.fontLength;
}

void DefinitionsStandIn::SetWatermark(const CWatermark* given) {
    // Null leaves the present watermark in place, as it does for the object states below.
    if (given)
        watermark = *given;
}

void DefinitionsStandIn::SetObjectState(const CObjectState* given) {
    if (given)
        objectStates = *given;
}

void DefinitionsStandIn::SetIssuerPrivateKey(const BYTE* key, UINT length) {
    issuerKey.Keep(key, length);
}

void DefinitionsStandIn::GetSignerTexts(CString* signerName, CString* description, CString* password) const {
    if (signerName)
        *signerName = user.signerName;
    if (description)
        *description = user.description;
    if (password)
        *password = signer.password;
}

void DefinitionsStandIn::GetUserTimes(CTime* created, CTime* modified) const {
    if (created)
        *created = user.created;
    if (modified)
        *modified = user.modified;
}

void DefinitionsStandIn::GetCertificateInfo(CCertInfo* info, CString* certificateId) const {
    if (info)
        *info = certificate.texts;
    if (certificateId)
        *certificateId = certificate.certificateId;
}

BOOL DefinitionsStandIn::GetSignerPrivateKey(BYTE** out, int* length) const {
    // The hook runs before the copy, so a key it changes is the one the engine receives.
    if (whenSignerKeyIsRead)
        whenSignerKeyIsRead();
    return signerKey.CopyOut(out, length);
}

BOOL DefinitionsStandIn::GetIssuerPrivateKey(BYTE** out, int* length) const {
    return issuerKey.CopyOut(out, length);
}

void DefinitionsStandIn::FillSigner(const CString& name, const CString& eMail, const CString& password) {
    user.signerName = name;
    // A time of 0 means that no creation time is set yet. Filling the signer again keeps the first
    // one.
    if (user.created.GetTime() == 0)
        user.created = user.modified = user.now;
    certificate.texts.displayName = name;
    certificate.texts.ownerName = name;
    certificate.texts.eMail = eMail;
    signer.password = password;
}

BOOL DefinitionsStandIn::LogIn(const CString& password) {
    if (mode == 2) {
        signer.password = password;
        UnlockPages();
        return TRUE;
    }
    if (mode != 1 || !owner)
        return FALSE;
    BYTE* key = nullptr;
    DWORD length = 0;
    // The enciphered key is loaded from the inkmark's file only when the owner does not hold it
    // yet. A failed load or a wrong password returns before the sheet's password, tokens or lock
    // are changed.
    if ((!owner->GetSign()->GetEncipheredKey() && !owner->LoadPrivateKey(signer.location)) ||
        !owner->GetSign()->DecryptPrivateKey(&key, &length, password))
        return FALSE;
    signerKey.Keep(key, length);
    // Keep has to come first, as the block holds only zeros after this. OPENSSL_cleanse is used
    // because a plain memset just before a free may be optimised away.
    OPENSSL_cleanse(key, length);
    CoTaskMemFree(key);
    signer.password = password;
    CCardNumberList plain;
    // The page's token list is replaced with the deciphered one, and the log-in text is built from
    // that same list.
    owner->GetTokenList(&plain, TRUE, password);
    signer.tokens.Copy(plain);
    plain.BuildEventText(loginTokenText);
    UnlockPages();
    return TRUE;
}

void DefinitionsStandIn::ChangePassword(const CString& password) {
    signer.password = password;
    MarkModified();
}

void DefinitionsStandIn::MarkModified() {
    // On a locked sheet a changed password is stored, but neither the modified time nor the
    // owner's modified mark follows.
    if (!unlocked)
        return;
    user.modified = user.now;
    if (owner)
        owner->SetModified();
}

BOOL DefinitionsStandIn::Validate() {
    if (user.signerName.IsEmpty()) {
        EngineMessageBox(corvane::engine::ids::kUserNameMissing, this, MB_ICONSTOP);
        return FALSE;
    }
    // A new inkmark may still lack a location, because Save picks one after this check; an
    // existing one must have it already.
    return mode == 0 ? !signer.password.IsEmpty() : !signer.location.IsEmpty() && !signer.password.IsEmpty();
}

// A failed step returns before EndDialog, which leaves the sheet open with saved FALSE. A locked
// sheet skips the steps and closes with IDOK, also with saved FALSE, so the engine has to ask
// IsSaved and not rely on the dialog's result.
BOOL DefinitionsStandIn::Save() {
    saved = FALSE;
    if (unlocked) {
        if ((mode == 0 || mode == 1) && !Validate())
            return FALSE;
        // The mailed path is made before the location is tested, so the chooser opens only when
        // the location is still empty.
        if (mode == 0 && owner && owner->GetMailRequest() &&
            !MakeMailedFilePath(user.signerName, ".dmk", &signer.location))
            return FALSE;
        if (signer.location.IsEmpty() && !ChooseInkmarkFile(&signer.location, FALSE))
            return FALSE;
        saved = TRUE;
    }
    EndDialog(IDOK);
    return TRUE;
}

BOOL DefinitionsStandIn::SendByMail() {
    if (mode != 0 || !owner)
        return FALSE;
    // The request must be set before Save, which reads it to decide on the mailed path. When Save
    // fails it is withdrawn, so a later plain Save does not take the mail route.
    owner->SetMailRequest(TRUE);
    if (Save())
        return TRUE;
    owner->SetMailRequest(FALSE);
    return FALSE;
}

std::unique_ptr<IDefinitions> NewDefinitionsStandIn(UINT captionId, CWnd* parent, UINT firstPage) {
    return std::make_unique<DefinitionsStandIn>(captionId, parent, firstPage);
}

} // namespace corvane::testing
