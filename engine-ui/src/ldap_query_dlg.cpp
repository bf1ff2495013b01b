/*
 * Looks up a signer's certificate by e-mail address on an LDAP server and puts it into the
 * caller's slot. OnOK drives the query: Fetch connects, searches and copies the certificate bytes,
 * then TakeCertificate checks the address and imports them. Both report by message id, and only
 * kCertificateObtained closes the dialog. The server box doubles as the remembered server list,
 * which is loaded when the dialog opens and saved after a successful query.
 */
#include "corvane/engine_ui/ldap_query_dlg.h"

#include "corvane/base/text.h"
#include "corvane/crypto/certstore.h"
#include "corvane/devices/ldap_client.h"
#include "corvane/engine/ldap_servers.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/services/results.h"

#include <QString>
#include <algorithm>
#include <memory>

namespace ids = corvane::engine::ids;
using corvane::engine_ui::CEngineDialog;

namespace {

constexpr UINT kTemplateId = 10291;
constexpr int kEMail = 10290;
constexpr int kServer = 10281;
constexpr int kProgress = 10266;
constexpr int kDelete = 10282;
constexpr int kLdapPort = 389;
constexpr int kSubtree = 2;
constexpr int kSearchSeconds = 30;
constexpr int kReadSeconds = 999;

DialogTemplate queryTemplate() {
    return DialogTemplate{kTemplateId,
                          "LDAP Query",
                          230,
                          100,
                          {
                              {IDC_STATIC, ControlKind::Static, "&E-mail", 7, 9, 40, 8},
                              {kEMail, ControlKind::Edit, "", 50, 7, 118, 12, WS_TABSTOP},
                              {IDC_STATIC, ControlKind::Static, "&Server", 7, 27, 40, 8},
                              {kServer, ControlKind::ComboBox, CLDAPQueryDlg::kInitialServer, 50, 25, 118, 60,
                               CBS_DROPDOWN | CBS_SORT | WS_TABSTOP},
                              {IDC_STATIC, ControlKind::Static, "Query progress", 7, 47, 60, 8},
                              {kProgress, ControlKind::Progress, "", 7, 58, 161, 10},
                              {IDOK, ControlKind::DefPushButton, "&Query", 173, 7, 50, 14, WS_TABSTOP},
                              {kDelete, ControlKind::PushButton, "&Delete", 173, 25, 50, 14, WS_TABSTOP},
                              {IDCANCEL, ControlKind::PushButton, "&Cancel", 173, 61, 50, 14, WS_TABSTOP},
                              {IDHELP, ControlKind::PushButton, "&Help", 173, 79, 50, 14, WS_TABSTOP},
                          },
                          WS_EX_CONTEXTHELP};
}

// Lets unique_ptr give the library back through its own Delete function instead of a plain delete.
struct LibraryDelete {
    void operator()(CLDAPLibrary* library) const { CLDAPLibrary::Delete(library); }
};

// Whether the certificate names `eMail` (without case) in its alternative names or its subject.
bool CertificateNames(const std::vector<BYTE>& certificate, const std::string& eMail) {
    const PCCERT_CONTEXT context =
        CertCreateCertificateContext(X509_ASN_ENCODING, certificate.data(), DWORD(certificate.size()));
    const auto facts = corvane::crypto::certificateFacts(context);
    // The context is freed before the facts are read, so the facts must not point into it.
    CertFreeCertificateContext(context);
    // A certificate whose facts cannot be read counts as not naming the address.
    if (!facts)
        return false;
    const QString wanted = QString::fromStdString(eMail);
    // One matching address is enough. Whole addresses are compared, so a longer address that
    // merely contains the wanted one does not match.
    return std::any_of(facts->emailAddresses.begin(), facts->emailAddresses.end(),
                       [&](const std::string& address) {
                           return QString::fromStdString(address).compare(wanted, Qt::CaseInsensitive) == 0;
                       });
}

} // namespace

CLDAPQueryDlg::CLDAPQueryDlg(CWnd* parent) : CEngineDialog(queryTemplate(), parent) {
    m_help = {kTemplateId, {IDOK, IDCANCEL, IDHELP, kProgress}, {}};
    MapControl(kEMail, EN_CHANGE, &CLDAPQueryDlg::UpdateQueryButton);
    MapControl(kServer, CBN_EDITCHANGE, &CLDAPQueryDlg::UpdateQueryButton);
    MapControl(kServer, CBN_SELCHANGE, &CLDAPQueryDlg::OnServerChosen);
    MapControl(kDelete, BN_CLICKED, &CLDAPQueryDlg::OnDelete);
    MapControl(IDHELP, BN_CLICKED, &CLDAPQueryDlg::OnHelpButton);
}

BOOL CLDAPQueryDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    auto* servers = static_cast<CComboBox*>(GetDlgItem(kServer));
    servers->AddString(kInitialServer);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    static_cast<CProgressCtrl*>(GetDlgItem(kProgress))->SetRange(0, 100);
    SetProgress(0);
    // The initial server stays only if no stored list can be loaded. A stored list replaces it,
    // even when that list is empty.
    if (const auto stored = corvane::engine::LoadLdapServers()) {
        servers->ResetContent();
        for (const std::string& server : *stored)
            servers->AddString(server.c_str());
    }
    return TRUE;
}

void CLDAPQueryDlg::UpdateQueryButton() {
    // Query needs a slot for the result as well as both texts; this runs again whenever either
    // text changes.
    GetDlgItem(IDOK)->EnableWindow(m_signerSlot && !GetDlgItem(kEMail)->GetWindowTextString().empty() &&
                                   !GetDlgItem(kServer)->GetWindowTextString().empty());
}

void CLDAPQueryDlg::OnServerChosen() {
    auto* servers = static_cast<CComboBox*>(GetDlgItem(kServer));
    std::string chosen;
    // Windows sends CBN_SELCHANGE before the edit field shows the new choice, so the text is set
    // here; otherwise UpdateQueryButton would test the old one.
    if (servers->GetLBText(servers->GetCurSel(), chosen) != CB_ERR)
        servers->SetWindowText(chosen.c_str());
    UpdateQueryButton();
}

void CLDAPQueryDlg::OnDelete() {
    auto* servers = static_cast<CComboBox*>(GetDlgItem(kServer));
    const std::string server = servers->GetWindowTextString();
    // The search starts at the top and needs the whole text, so a typed name that is not in the
    // list deletes nothing.
    const int at = servers->FindStringExact(-1, server.c_str());
    if (at == CB_ERR)
        return;
    // This changes the box only. The stored list follows after a successful query, so Cancel drops
    // the deletion.
    servers->DeleteString(UINT(at));
    const int left = servers->GetCount();
    // The entry that moved into the gap is selected, or the last one if the end was deleted: with
    // three entries, deleting index 2 leaves two and selects min(2, 1) = 1, while deleting index 0
    // selects 0.
    if (left == 0)
        servers->SetWindowText("");
    else
        servers->SetCurSel(std::min(at, left - 1));
    UpdateQueryButton();
}

void CLDAPQueryDlg::OnHelpButton() {
    EngineWinHelp(this, HELP_CONTEXT, kTemplateId);
}

void CLDAPQueryDlg::SetProgress(int position) {
    static_cast<CProgressCtrl*>(GetDlgItem(kProgress))->SetPos(position);
}

std::vector<std::string> CLDAPQueryDlg::Servers() {
    auto* servers = static_cast<CComboBox*>(GetDlgItem(kServer));
    // GetCount gives -1 on an error; without the lower bound of 0 that would turn into a huge
    // vector size.
    std::vector<std::string> all(size_t(std::max(servers->GetCount(), 0)));
    for (size_t at = 0; at < all.size(); ++at)
        servers->GetLBText(int(at), all[at]);
    return all;
}

void CLDAPQueryDlg::OnOK() {
    if (!m_signerSlot)
        return;
    SetProgress(0);
    const std::string eMail = GetDlgItem(kEMail)->GetWindowTextString();
    const std::string server = GetDlgItem(kServer)->GetWindowTextString();
    const std::unique_ptr<CLDAPLibrary, LibraryDelete> library(CLDAPLibrary::New());
    if (!library)
        return;
    BeginWaitCursor();
    std::vector<BYTE> certificate;
    UINT message = Fetch(*library, server, eMail, &certificate);
    // Zero means that the bytes were fetched. Any other id is a failure Fetch has already shown,
    // so the import is skipped.
    if (!message)
        message = TakeCertificate(certificate, eMail);
    // Reached after success and failure alike, while the library object still exists.
    library->Disconnect();
    EndWaitCursor();
    SetProgress(100);
    SetProgress(0);
    // After a failure the dialog stays open with its texts, ready for another query.
    if (message != ids::kCertificateObtained)
        return;
    // The list saved here includes a server that Fetch has just added and leaves out those removed
    // with Delete.
    corvane::engine::SaveLdapServers(Servers());
    EndDialog(IDOK);
}

UINT CLDAPQueryDlg::Fetch(CLDAPLibrary& library, const std::string& server, const std::string& eMail,
                          std::vector<BYTE>* certificate) {
    // Shows the message and returns its id, so that a failing step can report and leave in one
    // statement.
    const auto fail = [this](UINT id) {
        EngineMessageBox(id, this, MB_ICONSTOP);
        return id;
    };
    // LDAP carries strings as UTF-8, so the address is converted before it goes into the filter.
    const std::string filter = LdapEqualityFilter("mail", corvane::ansiToUtf8(eMail));
    const bool connected = library.Connect(server.c_str(), kLdapPort, nullptr, nullptr) == 0;
    SetProgress(30);
    if (!connected)
        return fail(ids::kCannotConnect);
    // A server is added to the list only after a connection to it has worked, which keeps mistyped
    // names out.
    auto* servers = static_cast<CComboBox*>(GetDlgItem(kServer));
    if (servers->FindStringExact(-1, server.c_str()) == CB_ERR)
        servers->AddString(server.c_str());

    // This search only has to find the entry's distinguished name, so it asks for little; the
    // certificate is read by SearchByDN below. The null ends the attribute list.
    const char* attributes[] = {"cn", nullptr};
    const bool searched = library.Search(nullptr, kSubtree, filter.c_str(), attributes, kSearchSeconds) == 0;
    SetProgress(60);
    if (!searched)
        return fail(ids::kNoUserWithMail);
    char** names = nullptr;
    const int found = library.FillSearchDN(&names);
    // Only the first match is read. Its result is kept in a flag because the names must be freed
    // before the method can return: with three matches, names[0] is read, then three strings and
    // the array are deleted.
    const bool read = found > 0 && library.SearchByDN(names[0], kReadSeconds) == 0;
    for (int i = 0; i < found; ++i)
        delete[] names[i];
    delete[] names;
    if (found <= 0)
        return fail(ids::kNoUserWithMail);
    SetProgress(90);
    if (!read)
        return fail(ids::kNoUserWithMail);

    const std::unique_ptr<CLDAPUser> user(library.CreateUser());
    // A missing user, attribute or value passes null down the chain, so a single test below covers
    // them all, together with an empty value.
    CLDAPAttribute* attribute = user ? user->GetAttribute("usercertificate", 0) : nullptr;
    CLDAPBinaryValue* value = attribute ? attribute->GetValue(0) : nullptr;
    if (!value || value->GetValueLen() == 0)
        return fail(ids::kNoDataFromServer);
    // Copied out because the user object is destroyed when this method returns.
    certificate->assign(value->GetValue(), value->GetValue() + value->GetValueLen());
    return 0;
}

UINT CLDAPQueryDlg::TakeCertificate(const std::vector<BYTE>& certificate, const std::string& eMail) {
    // Emptied before the checks, so a refused certificate does not leave an earlier list in the
    // slot.
    ReleaseAndClear(m_signerSlot);
    // A directory answers what it holds: only a certificate of the address asked for is taken.
    if (!CertificateNames(certificate, corvane::ansiToUtf8(eMail))) {
        EngineMessageBox(ids::kCertificateFileInvalid, this, MB_ICONSTOP);
        return ids::kCertificateFileInvalid;
    }
    if (FAILED(CreateCertificateList(m_signerSlot)))
        return ids::kCertificateFileInvalid;
    // The cast is needed because the vector is const and ImportX509 takes a pointer to non-const
    // bytes.
    const HRESULT imported =
        (*m_signerSlot)->ImportX509(const_cast<BYTE*>(certificate.data()), ULONG(certificate.size()));
    if (SUCCEEDED(imported)) {
        EngineMessageBox(ids::kCertificateObtained, this, MB_ICONINFORMATION);
        return ids::kCertificateObtained;
    }
    const UINT message =
        imported == AMBR_E_ISSUER_TIME ? ids::kCertificateFileExpired : ids::kCertificateFileInvalid;
    EngineMessageBox(message, this, MB_ICONSTOP);
    // The new list is dropped when its import fails, so the slot is empty again for the next
    // attempt.
    ReleaseAndClear(m_signerSlot);
    return message;
}
