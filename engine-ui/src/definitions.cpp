#include "corvane/engine_ui/definitions.h"

#include "corvane/engine/crypt_data.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"

#include <cstring>
#include <openssl/crypto.h>

CDefinitions::CDefinitions(UINT captionId, CWnd* parent, UINT selectPage)
    : EngineHelp<CPropertySheet>(captionId, parent, selectPage) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    AddPage(&userPage);
    AddPage(&certPage);
    AddPage(&signerPage);
    AddPage(&waterPage);
    AddPage(&previewPage);
}

void CDefinitions::SetMode(int mode, CCryptData* owner) {
    mode_ = mode;
    owner_ = owner;
}

void CDefinitions::UnlockPages() {
    unlocked_ = TRUE;
    if (mode_ == kDefinitionsNew)
        certPage.EnableEditing();
    userPage.Unlock();
    signerPage.Unlock();
    waterPage.Unlock();
}

void CDefinitions::SetFontFile(const CString& faceName, const CString& fontFile) {
    previewPage.SetFontFile(faceName, fontFile);
}

void CDefinitions::SetFontData(const CFontInfo& font) {
    previewPage.SetFontData(font);
}

void CDefinitions::SetIssuerPrivateKey(const BYTE* key, UINT length) {
    issuerKey_.Keep(key, length);
}

void CDefinitions::SetSignerPrivateKey(const BYTE* key, UINT length) {
    signerKey_.Keep(key, length);
}

void CDefinitions::GetSignerTexts(CString* signerName, CString* description, CString* password) const {
    if (signerName)
        *signerName = userPage.GetSignerName();
    if (description)
        *description = userPage.GetDescription();
    if (password)
        *password = signerPage.GetPassword();
}

void CDefinitions::GetUserTimes(CTime* created, CTime* modified) const {
    if (created)
        *created = userPage.GetCreated();
    if (modified)
        *modified = userPage.GetModified();
}

void CDefinitions::GetCertificateInfo(CCertInfo* info, CString* certificateId) const {
    certPage.GetCertificateInfo(info, certificateId);
}

BOOL CDefinitions::GetSignerPrivateKey(BYTE** out, int* length) const {
    return signerKey_.CopyOut(out, length);
}

BOOL CDefinitions::GetIssuerPrivateKey(BYTE** out, int* length) const {
    return issuerKey_.CopyOut(out, length);
}

BOOL CDefinitions::Save() {
    saved_ = FALSE;
    // A sheet nobody logged in to closes without saving.
    if (!unlocked_)
        return TRUE;
    if (mode_ == kDefinitionsNew || mode_ == kDefinitionsOwner) {
        int control = 0;
        if (!userPage.Validate(&control)) {
            SetActivePage(&userPage);
            return FALSE;
        }
        if (!certPage.IsCreated())
            SetActivePage(&certPage);
        if (!certPage.Validate(&control)) {
            SetActivePage(&certPage);
            return FALSE;
        }
        if (!signerPage.Validate(&control)) {
            SetActivePage(&signerPage);
            return FALSE;
        }
    }
    // A mailed inkmark goes to a folder of its own under the temporary folder, named after its signer.
    CString location = signerPage.GetLocation();
    if (mode_ == kDefinitionsNew && owner_ && owner_->GetMailRequest() &&
        !MakeMailedFilePath(userPage.GetSignerName(), ".dmk", &location))
        return FALSE;
    if (location.IsEmpty() && !ChooseInkmarkFile(&location, FALSE))
        return FALSE;
    signerPage.SetLocation(location);
    saved_ = TRUE;
    return TRUE;
}

BOOL CDefinitions::SendByMail() {
    if (mode_ != kDefinitionsNew || !owner_)
        return FALSE;
    owner_->SetMailRequest(TRUE);
    if (Save()) {
        EndDialog(IDOK);
        return TRUE;
    }
    owner_->SetMailRequest(FALSE);
    return FALSE;
}
