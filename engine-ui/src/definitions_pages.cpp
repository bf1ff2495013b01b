#include "corvane/engine_ui/definitions_pages.h"

#include "corvane/com/memory.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/sign_policy.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/definitions.h"

#include <cstring>
#include <memory>

namespace ids = corvane::engine::ids;

namespace {

// The policy a user without a stored default starts from: every part of the text, nothing else, and no
// part of the signer's own.
constexpr const char* kDefaultPolicy =
    "Doc:0,Norm:1,Foot:0,Header:0,Footer:0,LetSigner:0,~Doc:0,Norm:1,Foot:0,Header:0,Footer:0,#";

std::string StoredDefaultPolicy() {
    BYTE* bytes = nullptr;
    DWORD size = 0;
    if (!ReadSignPolicy(&bytes, &size) || !bytes || size == 0) {
        delete[] bytes;
        return kDefaultPolicy;
    }
    const std::unique_ptr<BYTE[]> owned(bytes);
    const auto* chars = reinterpret_cast<const char*>(bytes);
    return std::string(chars, strnlen(chars, size));
}

} // namespace

CDefinitionsPage::CDefinitionsPage(UINT templateId, const char* caption)
    : CPropertyPage(DialogTemplate{templateId, caption, 252, 218, {}}) {}

CDefinitions* CDefinitionsPage::GetDefinitions() const {
    return dynamic_cast<CDefinitions*>(GetSheet());
}

BOOL CDefinitionsPage::OnApply() {
    CDefinitions* sheet = GetDefinitions();
    return sheet && sheet->Save() && CPropertyPage::OnApply();
}

CUserPage::CUserPage() : CDefinitionsPage(kTemplateId, "Primary") {}

void CUserPage::SetModeAndTime(int mode, CTime now) {
    mode_ = mode;
    now_ = now;
}

void CUserPage::SetUserData(int mode, CTime now, CTime created, CTime modified, const CString& signerName,
                            const CString& description, const CString& notes) {
    SetModeAndTime(mode, now);
    created_ = created;
    modified_ = modified;
    signerName_ = signerName;
    description_ = description;
    notes_ = notes;
}

BOOL CUserPage::Validate(int* control) {
    if (!signerName_.IsEmpty())
        return TRUE;
    EngineMessageBox(ids::kUserNameMissing, this, MB_ICONSTOP);
    if (control)
        *control = kSignerNameEdit;
    return FALSE;
}

CDefSignerPage::CDefSignerPage() : CDefinitionsPage(kTemplateId, "Options") {}

void CDefSignerPage::SetMode(int mode) {
    mode_ = mode;
    location_.Empty();
    signedText_.clear();
}

void CDefSignerPage::SetModeWithDocument(int mode, const CString& location, std::u16string_view signedText) {
    mode_ = mode;
    location_ = location;
    signedText_ = signedText;
}

void CDefSignerPage::SetCryptData(IEnumCertificate* certificates) {
    certificates_ = certificates;
    defaultPolicy_ = mode_ == kDefinitionsNew;
    CString whole;
    if (defaultPolicy_)
        policy_ = StoredDefaultPolicy();
    else if (GetCertificateSignPolicy(certificates, &whole, TRUE))
        policy_ = whole.str();
}

BOOL CDefSignerPage::GetSignPolicy(void** bytes, DWORD* length) {
    if (!bytes || !length)
        return FALSE;
    *bytes = CoTaskMemAlloc(policy_.empty() ? 1 : policy_.size());
    if (!*bytes)
        return FALSE;
    std::memcpy(*bytes, policy_.data(), policy_.size());
    *length = DWORD(policy_.size());
    return TRUE;
}

BOOL CDefSignerPage::Validate(int* control) const {
    int failing = 0;
    if (mode_ != kDefinitionsNew && location_.IsEmpty())
        failing = kLocationEdit;
    else if (password_.IsEmpty())
        failing = kChangePasswordButton;
    if (failing && control)
        *control = failing;
    return failing == 0;
}

void CDefSignerPage::SetObjectState(const CObjectState* states) {
    if (states)
        objectStates_ = *states;
}

CWaterPage::CWaterPage() : CDefinitionsPage(kTemplateId, "Caption") {}

void CWaterPage::SetWatermark(const CWatermark* watermark) {
    if (watermark)
        watermark_ = *watermark;
}

CSignPreview::CSignPreview() : CDefinitionsPage(kTemplateId, "Preview") {}

void CSignPreview::SetFontFile(const CString& faceName, const CString& path) {
    faceName_ = faceName;
    fontPath_ = path;
}

void CSignPreview::SetFontData(const CFontInfo& font) {
    faceName_ = font.faceName;
    fontBytes_ = font.fontBytes;
    fontLength_ = font.fontLength;
}
