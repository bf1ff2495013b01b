/*
 * Lets the user pick a certificate from the system list, checks it and takes it into use.
 * OnInitDialog fills the list box, OnSelectionChange holds the chosen certificate and sets the
 * status and the Use button, and OnOK exports it to the target slot or the registry. The line
 * number in the list box is also the certificate's index, so the two must stay in the same order.
 * One certificate at most is held in m_selectedCert, and it is given back through m_certList,
 * which has to outlive it.
 */
#include "import_system_cert_dlg.h"

#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/crypto/certstore.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/engine_ui/x500_text.h"
#include "engine_icons.h"

namespace ids = corvane::engine::ids;
using namespace corvane::engine_ui;

namespace {

constexpr UINT kTemplateId = 281;
constexpr int kCertificates = 1071;
constexpr int kIssuerGroup = 1068;
constexpr int kIssuer = 1074;
constexpr int kStatusGroup = 1069;
constexpr int kStatus = 1037;
constexpr int kStatusIcon = 1075;
constexpr UINT kUnknownIcon = 128;
constexpr UINT kFailedIcon = 282;
constexpr UINT kPassedIcon = 283;
constexpr const char* kUnexpected = "Unexpected error!";

DialogTemplate importTemplate() {
    return DialogTemplate{
        kTemplateId,
        "Import System Certificate",
        280,
        200,
        {
            {IDC_STATIC, ControlKind::GroupBox, "&My Subject Certificate", 7, 7, 266, 70},
            {kCertificates, ControlKind::ListBox, "", 14, 18, 252, 52, WS_TABSTOP | WS_VSCROLL},
            {kIssuerGroup, ControlKind::GroupBox, "Certificate &Authority - The Issuer", 7, 82, 266, 30},
            {kIssuer, ControlKind::Edit, "", 14, 93, 252, 12, ES_READONLY | WS_TABSTOP},
            {kStatusGroup, ControlKind::GroupBox, "&Verification Status", 7, 117, 266, 52},
            {kStatusIcon, ControlKind::Icon, "", 14, 130, 20, 20},
            {kStatus, ControlKind::Edit, "", 40, 128, 226, 34, ES_MULTILINE | ES_READONLY | WS_TABSTOP},
            {IDOK, ControlKind::DefPushButton, "&Use", 113, 178, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "&Cancel", 168, 178, 50, 14, WS_TABSTOP},
            {IDHELP, ControlKind::PushButton, "&Help", 223, 178, 50, 14, WS_TABSTOP},
        },
        WS_EX_CONTEXTHELP};
}

} // namespace

CImportSystemCertDlg::CImportSystemCertDlg(CWnd* parent) : CEngineDialog(importTemplate(), parent) {
    m_help = {kTemplateId, {IDOK, IDCANCEL, IDHELP}, {}};
    MapControl(kCertificates, LBN_SELCHANGE, &CImportSystemCertDlg::OnSelectionChange);
    MapControl(kCertificates, LBN_DBLCLK, &CImportSystemCertDlg::OnDoubleClick);
    MapControl(IDHELP, BN_CLICKED, &CImportSystemCertDlg::OnHelpButton);
}

CImportSystemCertDlg::~CImportSystemCertDlg() {
    // Covers a dialog that is destroyed without its window having been; after an earlier OnDestroy
    // the pointers are already cleared and nothing is released twice.
    OnDestroy();
}

void CImportSystemCertDlg::OnDestroy() {
    // The held certificate goes first, because releasing it needs the list.
    ReleaseHeld();
    ReleaseAndClear(&m_certList);
}

void CImportSystemCertDlg::ReleaseHeld() {
    if (m_certList && m_selectedCert)
        m_certList->ReleaseSysCert(m_selectedCert);
    m_selectedCert = nullptr;
}

std::string CImportSystemCertDlg::SubjectName(BYTE* context) {
    const DWORD simple = CERT_SIMPLE_NAME_STR;
    const PCCERT_CONTEXT certificate = corvane::crypto::contextFromBytes(context);
    // The first call only measures. The size includes the closing null, so a name of 12 characters
    // gives 13, and the resize below cuts the string back to 12.
    const DWORD size = CertGetNameStringW(certificate, CERT_NAME_RDN_TYPE, 0, &simple, nullptr, 0);
    if (size == 0)
        return {};
    std::u16string name(size, u'\0');
    // A second call that returns another size than the first is treated as a failure and gives an
    // empty name.
    if (CertGetNameStringW(certificate, CERT_NAME_RDN_TYPE, 0, &simple, name.data(), size) != size)
        return {};
    name.resize(size - 1);
    return corvane::wideToAnsi(name);
}

BOOL CImportSystemCertDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    ShowEngineIcon(GetDlgItem(kStatusIcon), kUnknownIcon);
    BeginWaitCursor();
    // If the list cannot be made, the box stays empty and Use stays disabled.
    if (SUCCEEDED(CreateCertificateList(&m_certList)))
        FillList();
    EndWaitCursor();
    return TRUE;
}

void CImportSystemCertDlg::FillList() {
    auto* list = static_cast<CListBox*>(GetDlgItem(kCertificates));
    std::vector<BYTE*> taken;
    BYTE* context = nullptr;
    // The end is found by asking: with three certificates, index 3 fails or gives null and stops
    // the loop.
    for (ULONG index = 0; SUCCEEDED(m_certList->GetSysCertByIndex(index, &context)) && context; ++index) {
        taken.push_back(context);
        // A name that cannot be made leaves its line empty, so that lines and certificates stay in step.
        list->AddString(SubjectName(context).c_str());
    }
    for (BYTE* held : taken)
        m_certList->ReleaseSysCert(held);
}

void CImportSystemCertDlg::Unexpected() {
    MessageBox(kUnexpected);
}

void CImportSystemCertDlg::OnSelectionChange() {
    // A current line that is not selected (the list taking the focus) is no choice.
    const int selected = static_cast<CListBox*>(GetDlgItem(kCertificates))->GetCurSel();
    if (selected < 0)
        return;
    // The previous choice is given back before GetSysCertByIndex writes a new pointer over it.
    ReleaseHeld();
    m_selectedIndex = selected;
    if (!m_certList || FAILED(m_certList->GetSysCertByIndex(ULONG(m_selectedIndex), &m_selectedCert)) ||
        !m_selectedCert) {
        m_selectedCert = nullptr;
        Unexpected();
        return;
    }
    BYTE* issuer = nullptr;
    // The verdict and the issuer come back separately, so an issuer can be shown next to an error
    // text. With no issuer the self-test is skipped and this verdict stands.
    HRESULT result = m_certList->VerifyGetX509Issuer(m_selectedCert, &issuer);
    std::string text = FAILED(result) ? CertificateErrorText(result).str()
                                      : std::string(LoadEngineString(ids::kCertificateVerified));
    if (!issuer) {
        SetDlgItemText(kIssuer, "");
    } else {
        const std::string issuerName = SubjectName(issuer);
        // Released as soon as the name is made, so the early return below does not leak it.
        m_certList->ReleaseSysCert(issuer);
        if (issuerName.empty()) {
            // An issuer that cannot be named ends the choice, and nothing stays held for OnOK to
            // use.
            ReleaseHeld();
            Unexpected();
            return;
        }
        SetDlgItemText(kIssuer, issuerName.c_str());
        BYTE* signature = nullptr;
        DWORD length = 0;
        const PCCERT_CONTEXT certificate = corvane::crypto::contextFromBytes(m_selectedCert);
        // Checks that the certificate can really sign and that the signature verifies.
        // Verification runs only if signing succeeded; signature starts as null, so freeing it is
        // valid even when signing made nothing.
        const bool passed =
            SignWithSystemCertificate(certificate, kSystemCertificateSelfTestText, &signature, &length) &&
            VerifyWithSystemCertificate(kSystemCertificateSelfTestText, certificate, signature, &length);
        CoTaskMemFree(signature);
        if (!passed) {
            // A failed self-test overrides the issuer verdict. If the issuer check gave S_OK but
            // signing fails, result becomes E_FAIL, so Use is disabled, icon 282 is shown and the
            // status names the self-test.
            result = E_FAIL;
            text = LoadEngineString(ids::kSignVerifyTextFailed);
        }
    }
    GetDlgItem(IDOK)->EnableWindow(SUCCEEDED(result));
    ShowEngineIcon(GetDlgItem(kStatusIcon), SUCCEEDED(result) ? kPassedIcon : kFailedIcon);
    SetDlgItemText(kStatus, text.c_str());
}

void CImportSystemCertDlg::OnDoubleClick() {
    std::string line;
    // Works from the line and issuer text left by the last OnSelectionChange, which Windows
    // triggers before the double-click notice.
    static_cast<CListBox*>(GetDlgItem(kCertificates))->GetText(m_selectedIndex, line);
    ShowEngineText(this,
                   BreakX500Lines(line) + "\n\nThe issuer:\n" +
                       BreakX500Lines(GetDlgItem(kIssuer)->GetWindowTextString()),
                   MB_OK);
}

void CImportSystemCertDlg::OnOK() {
    if (!m_selectedCert) {
        Unexpected();
        return;
    }
    BYTE* bytes = nullptr;
    ULONG size = 0;
    const HRESULT exported = m_certList->GetX509BinaryData(m_selectedCert, &bytes, &size);
    // The exported bytes are separate from the held certificate, so it can be given back at once.
    // From here on nothing is held, and after a failure a line has to be selected again.
    ReleaseHeld();
    if (FAILED(exported)) {
        CoTaskMemFree(bytes);
        Unexpected();
        return;
    }
    bool taken = false;
    if (m_targetSlot) {
        // The slot's old list is released before a new one is written there; the import runs only
        // if the new list was made.
        ReleaseAndClear(m_targetSlot);
        taken = SUCCEEDED(CreateCertificateList(m_targetSlot)) &&
                SUCCEEDED((*m_targetSlot)->ImportX509(bytes, size));
        // On failure the slot is left empty, so the caller never receives a list that lacks the
        // certificate.
        if (!taken)
            ReleaseAndClear(m_targetSlot);
    } else {
        taken = StoreImportedSystemCertificate(bytes, size);
    }
    // Freed before the result is tested, so that both outcomes are covered.
    CoTaskMemFree(bytes);
    if (!taken) {
        Unexpected();
        return;
    }
    EngineMessageBox(ids::kCertificateSelected, this, MB_OK);
    EndDialog(IDOK);
}

void CImportSystemCertDlg::OnHelpButton() {
    EngineWinHelp(this, HELP_CONTEXT, kTemplateId);
}
