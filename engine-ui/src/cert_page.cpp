/*
 * Runs a property page that steps through a chain of certificates and shows, or lets the user fill
 * in, the page's own one. The role box holds the position, and Refresh redraws the rest from it:
 * entries up to m_lastListedIndex are read straight from the chain, a later one from the page's
 * members. StoreEdits carries typed text back into those members, Validate checks them, and
 * GetCertificateInfo hands them out. SetCertificateContext has to come before the dialog is
 * created, because OnInitDialog reads the lists and the mode.
 */
#include "corvane/engine_ui/cert_page.h"

#include "corvane/com/memory.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/x500_text.h"
#include "engine_icons.h"
#include "get_signer_cert_dlg.h"
#include "public_key_info_dlg.h"

#include <algorithm>
#include <ctime>

namespace ids = corvane::engine::ids;
using namespace corvane::engine_ui;

namespace {

constexpr UINT kTemplateId = 10200;
constexpr UINT kPageIcon = 10240;
constexpr UINT kLastEntryIcon = 10244;
constexpr UINT kBeforeLastIcon = 10243;
constexpr UINT kOtherEntryIcon = 10239;
constexpr UINT kFirstRoleContext = 18000;
constexpr UINT kTabContext = 18007;

// The numbers do more than name controls. PopupContext and OnControlFocus pass most of them on as
// help contexts, and CheckRadioButton relies on kSignerChain being lower than kIssuerChain.
enum : int {
    kDisplayName = 10030,
    kOwnerName = 10036,
    kTitle = 10012,
    kOrganization = 10035,
    kPhone = 10033,
    kFax = 10037,
    kAddress = 10013,
    kValidFrom = 10006,
    kValidTo = 10017,
    kEMail = 10034,
    kWww = 10032,
    kX500 = 10014,
    kRoles = 10056,
    kRoleIcon = 10180,
    kIssuerChain = 10289,
    kSignerChain = 10263,
    kCertifies = 10060,
    kCertifiedBy = 10061,
    kPublicKeyButton = 10062,
    kX509Button = 10063,
};

// Pairs an edit with the key under which GetCertFieldString finds its text in a certificate, so
// the key must match the stored field name exactly.
struct TextField {
    int edit;
    const char* field;
};

// The nine texts the user types, then the X.500 name, which is only ever shown.
constexpr TextField kTextFields[] = {
    {kDisplayName, "Display name"},
    {kEMail, "E-Mail"},
    {kFax, "Fax"},
    {kOrganization, "Organization"},
    {kOwnerName, "Owner name"},
    {kTitle, "Title"},
    {kAddress, "Address"},
    {kPhone, "Phone"},
    {kWww, "WWW home page"},
    {kX500, "X500"},
};
// Counts the entries of kTextFields that SetEditsReadOnly may unlock. The X.500 entry must stay
// last and this number must grow with each typed text added before it.
constexpr size_t kTypedTexts = 9;
// What a new certificate takes from its parent while it has none of its own.
constexpr int kInheritedFromParent[] = {kFax, kOrganization, kAddress, kPhone, kWww};
constexpr int kDates[] = {kValidFrom, kValidTo};

constexpr const char* kViewX509 = "View X509";
constexpr const char* kLinkX509 = "Signer's X509";
constexpr const char* kUnlinkX509 = "No signer's X509";

// The order of the items matters: in a Windows dialog, the access key of a label moves the focus
// to the next control that can take it, so each label stands right before its edit. Labels are set
// two units lower than their edits to line up the text, so the edit at 42 has its label at 44.
DialogTemplate pageTemplate() {
    const auto label = [](const char* text, int y) {
        return DialogItem{IDC_STATIC, ControlKind::Static, text, 7, y + 2, 70, 8};
    };
    const auto edit = [](int id, int y, DWORD style = 0) {
        return DialogItem{id, ControlKind::Edit, "", 80, y, 190, 12, WS_TABSTOP | style};
    };
    return DialogTemplate{
        kTemplateId,
        "Certificate",
        280,
        250,
        {
            {kRoleIcon, ControlKind::Icon, "", 7, 7, 20, 20},
            {kRoles, ControlKind::ComboBox, "", 32, 9, 238, 80, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL},
            {kIssuerChain, ControlKind::RadioButton, "Issuer's certificate chain", 32, 26, 110, 10,
             WS_GROUP | WS_TABSTOP},
            {kSignerChain, ControlKind::RadioButton, "Signer's X-509 certificate chain", 145, 26, 125, 10},
            label("&Display name", 42),
            edit(kDisplayName, 42),
            label("Issuer's &name", 57),
            edit(kOwnerName, 57),
            label("Tit&le", 72),
            edit(kTitle, 72),
            label("&Organization", 87),
            edit(kOrganization, 87),
            label("&Phone", 102),
            {kPhone, ControlKind::Edit, "", 80, 102, 80, 12, WS_TABSTOP},
            {IDC_STATIC, ControlKind::Static, "F&ax", 165, 104, 20, 8},
            {kFax, ControlKind::Edit, "", 190, 102, 80, 12, WS_TABSTOP},
            label("Add&ress", 117),
            edit(kAddress, 117, ES_MULTILINE),
            label("Valid &From Date :", 134),
            {kValidFrom, ControlKind::Edit, "", 80, 134, 60, 12, WS_TABSTOP},
            {IDC_STATIC, ControlKind::Static, "Valid &To Date :", 145, 136, 55, 8},
            {kValidTo, ControlKind::Edit, "", 210, 134, 60, 12, WS_TABSTOP},
            label("&E-Mail", 149),
            edit(kEMail, 149),
            label("&WWW home page", 164),
            edit(kWww, 164),
            label("&X509 extern data", 179),
            edit(kX500, 179, ES_READONLY),
            {kCertifies, ControlKind::PushButton, "&Certifiies...", 7, 230, 60, 14, WS_TABSTOP},
            {kCertifiedBy, ControlKind::PushButton, " Certified &by...", 72, 230, 60, 14, WS_TABSTOP},
            {kPublicKeyButton, ControlKind::PushButton, "Public &Key", 137, 230, 60, 14, WS_TABSTOP},
            {kX509Button, ControlKind::PushButton, "X509", 202, 230, 68, 14, WS_TABSTOP},
        }};
}

// Strips blanks only, not tabs. For "  1/2/2024 " first is 2 and the last non-blank is 9, which
// gives 9 - 2 + 1 = 8 characters; text made of blanks alone gives an empty string.
CString Trimmed(const CString& text) {
    std::string value = text.str();
    const size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos)
        return CString();
    return CString(value.substr(first, value.find_last_not_of(' ') - first + 1).c_str());
}

} // namespace

int64_t CCertPage::TimeParts::Time() const {
    return MakeLocalTime(year, month, day, hour, minute, second);
}

// Every text and date edit reports the loss of focus to OnEditLeft, so the members follow the
// typing without waiting for the page to be left.
CCertPage::CCertPage() : EngineHelp<CPropertyPage>(pageTemplate()) {
    m_help = {kTemplateId, {kRoleIcon}, {}};
    SetEngineTabIcon(*this, kPageIcon);
    for (const TextField& text : kTextFields)
        MapControl(text.edit, EN_KILLFOCUS, &CCertPage::OnEditLeft);
    for (int date : kDates)
        MapControl(date, EN_KILLFOCUS, &CCertPage::OnEditLeft);
    MapControl(kCertifies, BN_CLICKED, &CCertPage::OnCertifies);
    MapControl(kCertifiedBy, BN_CLICKED, &CCertPage::OnCertifiedBy);
    MapControl(kPublicKeyButton, BN_CLICKED, &CCertPage::OnPublicKey);
    MapControl(kX509Button, BN_CLICKED, &CCertPage::OnX509);
    MapControl(kIssuerChain, BN_CLICKED, &CCertPage::OnIssuerChain);
    MapControl(kSignerChain, BN_CLICKED, &CCertPage::OnSignerChain);
    MapControl(kRoles, CBN_SELCHANGE, &CCertPage::OnRoleChange);
}

CCertPage::~CCertPage() {
    CoTaskMemFree(m_publicKey);
}

// Both lists start out as the caller's chain. Later ShowChain changes m_shownList alone, so
// m_chainList still leads to the page's own certificate. The slot is the caller's variable;
// linking and unlinking a signer certificate change what it holds.
void CCertPage::SetCertificateContext(IEnumCertificate* list, IEnumCertificate** signerX509Slot, int mode,
                                      CTime today) {
    m_chainList = m_shownList = list;
    m_signerX509Slot = signerX509Slot;
    m_mode = mode;
    m_today = today;
}

void CCertPage::EnableEditing() {
    m_editing = true;
    if (IsCreated())
        Refresh();
}

void CCertPage::SetCertificateTexts(const CCertInfo& texts) {
    m_displayName = texts.displayName;
    m_eMail = texts.eMail;
    m_fax = texts.fax;
    m_organization = texts.organization;
    m_ownerName = texts.ownerName;
    m_title = texts.title;
    m_address = texts.address;
    m_phone = texts.phone;
    m_wwwHomePage = texts.wwwHomePage;
    m_x500 = texts.x500;
    // IsCreated is tested first because OwnSelected reads the role box, which exists only once the
    // dialog does. When a listed certificate is on show, the new texts wait in the members until
    // Refresh shows the own entry.
    if (IsCreated() && OwnSelected())
        ShowOwnValues();
}

// Fills in only the names that are still empty, so a name already given is kept.
void CCertPage::SetDefaultNames(const CString& name) {
    for (CString* value : {&m_displayName, &m_ownerName}) {
        if (!value->IsEmpty())
            continue;
        *value = name;
        if (IsCreated() && OwnSelected())
            ShowOwnValues();
    }
}

// Gives null when the sheet does not implement CCertPageOwner. Each caller tests for that and then
// does without hints, saving or key handling.
CCertPageOwner* CCertPage::Owner() const {
    return dynamic_cast<CCertPageOwner*>(GetSheet());
}

// An id that is not listed falls through to the expiry text, so pass only ids from kTextFields and
// kDates.
CString* CCertPage::ValueOf(int id) {
    switch (id) {
    case kDisplayName:
        return &m_displayName;
    case kEMail:
        return &m_eMail;
    case kFax:
        return &m_fax;
    case kOrganization:
        return &m_organization;
    case kOwnerName:
        return &m_ownerName;
    case kTitle:
        return &m_title;
    case kAddress:
        return &m_address;
    case kPhone:
        return &m_phone;
    case kWww:
        return &m_wwwHomePage;
    case kX500:
        return &m_x500;
    case kValidFrom:
        return &m_validFromText;
    default:
        return &m_validToText;
    }
}

ULONG CCertPage::ShownCount() const {
    ULONG count = 0;
    if (m_shownList)
        m_shownList->GetCertificatesCount(&count);
    return count;
}

ICertificate* CCertPage::Shown(ULONG index) const {
    ICertificate* certificate = nullptr;
    if (m_shownList && FAILED(m_shownList->GetCertificateByIndex(index, &certificate)))
        return nullptr;
    return certificate;
}

// Reads m_chainList rather than the shown list, so the answer stays the same while the signer's
// chain is on display.
ICertificate* CCertPage::LastOfChain() const {
    ULONG count = 0;
    ICertificate* last = nullptr;
    if (m_chainList && SUCCEEDED(m_chainList->GetCertificatesCount(&count)) && count)
        m_chainList->GetCertificateByIndex(count - 1, &last);
    return last;
}

int CCertPage::Selection() const {
    return static_cast<CComboBox*>(GetDlgItem(kRoles))->GetCurSel();
}

// Gives -1 for an empty box, which equals Selection with nothing selected. UpdateNavigation then
// disables both step buttons.
int CCertPage::LastEntry() const {
    return static_cast<CComboBox*>(GetDlgItem(kRoles))->GetCount() - 1;
}

// With three certificates in mode kOwnCertificate, m_lastListedIndex is 1 and entry 2 is the own
// one. While the signer's chain is shown, the index is that of the last entry, so nothing counts
// as own and StoreEdits leaves the members alone.
bool CCertPage::OwnSelected() const {
    return Selection() > m_lastListedIndex;
}

// Writes the text and the parts together so that they agree, and leaves both as they were if the
// time cannot be converted. The parts also keep the time of day, which the text does not show.
void CCertPage::SetDateFromTime(int64_t time, CString* text, TimeParts* parts) const {
    const time_t seconds = time_t(time);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return;
    *parts = TimeParts{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                       local.tm_hour, local.tm_min,     local.tm_sec};
    *text = CString(FormatDate({parts->day, parts->month, parts->year}, m_dateOrder).c_str());
}

BOOL CCertPage::OnInitDialog() {
    EngineHelp::OnInitDialog();
    EnableToolTips(TRUE);
    // Has to come before any date is formatted or parsed, since SetDateFromTime and CheckDate both
    // use this order.
    m_dateOrder = UserDateOrder();
    ULONG count = 0;
    LONG isX509 = 0;
    if (m_chainList) {
        m_chainList->GetCertificatesCount(&count);
        m_x509List = SUCCEEDED(m_chainList->IsX509CertList(&isX509)) && isX509;
    }
    m_signerLinked = m_signerX509Slot && *m_signerX509Slot;
    if (!m_x509List)
        GetDlgItem(kX509Button)->ShowWindow(SW_HIDE);
    static_cast<CEdit*>(GetDlgItem(kX500))->SetReadOnly(TRUE);
    FillRoleList();
    CheckDlgButton(kIssuerChain, 1);

    // Copies the own certificate into the members once, so that ShowOwnValues can bring it back
    // after other entries were looked at. A field that cannot be read, or a date of 0, leaves its
    // member unchanged.
    if (m_mode == kOwnCertificate && count) {
        ICertificate* own = LastOfChain();
        for (const TextField& text : kTextFields) {
            CString value;
            if (GetCertFieldString(own, text.field, &value))
                *ValueOf(text.edit) = value;
        }
        CString id;
        if (GetCertFieldString(own, "Certificate ID", &id))
            m_certificateId = id;
        DWORD time = 0;
        if (GetCertFieldDword(own, "Valid From Date:", &time) && time)
            SetDateFromTime(time, &m_validFromText, &m_validFrom);
        if (GetCertFieldDword(own, "Valid To Date:", &time) && time)
            SetDateFromTime(time, &m_validToText, &m_validTo);
    } else if (m_mode == kOwnCertificate) {
        SetEditsReadOnly(true, true);
    }
    auto* roles = static_cast<CComboBox*>(GetDlgItem(kRoles));
    if (m_mode >= kOwnCertificate)
        roles->SetCurSel(LastEntry());
    if (m_mode == kNewCertificate) {
        m_editing = true;
        if (count > 1) {
            ICertificate* parent = LastOfChain();
            for (const TextField& text : kTextFields) {
                CString* value = ValueOf(text.edit);
                const bool inherited =
                    std::find(std::begin(kInheritedFromParent), std::end(kInheritedFromParent), text.edit) !=
                    std::end(kInheritedFromParent);
                // Only the fields in kInheritedFromParent are taken, and only where nothing is set
                // yet. A fax number already present stays, while an empty one takes the parent's.
                if (inherited && value->IsEmpty())
                    GetCertFieldString(parent, text.field, value);
            }
        }
        // Day 0 marks a page that has no dates yet. Otherwise the texts are kept and parsed again,
        // so that the parts match them.
        if (m_validFrom.day == 0) {
            MakeDefaults();
        } else {
            CheckDate(m_validFromText, &m_validFrom);
            CheckDate(m_validToText, &m_validTo);
        }
        roles->SetCurSel(m_lastListedIndex + 1);
        // Without a slot there is nowhere to put a linked signer certificate, so the button that
        // links one is switched off.
        if (!m_signerX509Slot)
            GetDlgItem(kX509Button)->EnableWindow(FALSE);
    }
    Refresh();
    if (!m_signerLinked)
        GetDlgItem(kSignerChain)->EnableWindow(FALSE);
    return TRUE;
}

// Rebuilds the role box together with m_entryCertificate, which maps an entry to its place in the
// chain. Certificates without a role get no entry: if only 0 and 2 have one, the map is {0, 2} and
// entry 1 stands for certificate 2. The box is created without CBS_SORT; sorting it would break
// this match.
void CCertPage::FillRoleList() {
    auto* roles = static_cast<CComboBox*>(GetDlgItem(kRoles));
    roles->ResetContent();
    m_entryCertificate.clear();
    const ULONG count = ShownCount();
    for (ULONG index = 0; index < count; ++index) {
        CString role;
        if (!GetCertFieldString(Shown(index), "Certificate role", &role))
            continue;
        roles->AddString(role);
        m_entryCertificate.push_back(index);
    }
    m_lastListedIndex = int(m_entryCertificate.size()) - 1;
    // In mode 1 the chain's last certificate is the page's own.
    if (m_mode == kOwnCertificate && !m_showingSignerChain && m_lastListedIndex >= 0)
        --m_lastListedIndex;
    if (m_mode == kNewCertificate && !m_showingSignerChain) {
        ULONG chainCount = 0;
        if (m_chainList)
            m_chainList->GetCertificatesCount(&chainCount);
        // The length of the chain decides the role of the new certificate: none above it gives
        // administration, one gives issuer, two or more give signer.
        roles->AddString(LoadEngineString(chainCount == 0   ? ids::kAdministrationRole
                                          : chainCount == 1 ? ids::kIssuerRole
                                                            : ids::kSignerRole));
    }
}

void CCertPage::MakeDefaults() {
    m_creationTime = m_today;
    ULONG count = 0;
    if (m_chainList)
        m_chainList->GetCertificatesCount(&count);
    const std::string prefix = count > 1 ? std::string("Sign") : LoadEngineString(ids::kCreatorIdPrefix);
    // The id is the prefix followed by the creation time in seconds, for example Sign1700000000
    // when the chain has more than one certificate.
    m_certificateId = CString((prefix + std::to_string(long(m_creationTime.GetTime()))).c_str());
    const DateParts today = LocalDate(m_today.GetTime());
    // The default span runs from midnight today to the last second of the same day next year. From
    // 29 February 2024, mktime carries 29 February 2025 over to 1 March 2025.
    SetDateFromTime(MakeLocalTime(today.year, today.month, today.day, 0, 0, 0), &m_validFromText,
                    &m_validFrom);
    SetDateFromTime(MakeLocalTime(today.year + 1, today.month, today.day, 23, 59, 59), &m_validToText,
                    &m_validTo);
    if (IsCreated() && OwnSelected())
        ShowOwnValues();
}

void CCertPage::SetEditsReadOnly(bool texts, bool dates) {
    for (size_t i = 0; i < kTypedTexts; ++i)
        static_cast<CEdit*>(GetDlgItem(kTextFields[i].edit))->SetReadOnly(texts);
    for (int date : kDates)
        static_cast<CEdit*>(GetDlgItem(date))->SetReadOnly(dates);
}

void CCertPage::ShowOwnValues() {
    for (const TextField& text : kTextFields)
        SetDlgItemText(text.edit, *ValueOf(text.edit));
    for (int date : kDates)
        SetDlgItemText(date, *ValueOf(date));
}

// Writes to the controls only. The members keep the own values meanwhile, so looking through the
// chain does not lose what was typed.
void CCertPage::ShowListed(ICertificate* certificate) {
    for (const TextField& text : kTextFields) {
        CString value;
        if (GetCertFieldString(certificate, text.field, &value))
            SetDlgItemText(text.edit, value);
    }
    for (auto [field, edit] :
         {std::pair{"Valid From Date:", kValidFrom}, std::pair{"Valid To Date:", kValidTo}}) {
        DWORD time = 0;
        if (GetCertFieldDword(certificate, field, &time))
            SetDlgItemText(edit, time ? FormatTimeAsDate(time, m_dateOrder).c_str() : "");
    }
}

// The page owns the key buffer: the old one is freed before the next is read, and the destructor
// frees the last. If the length cannot be read, the new buffer is freed at once, so a pointer is
// never kept without its length.
void CCertPage::LoadPublicKey(ICertificate* certificate) {
    CoTaskMemFree(m_publicKey);
    m_publicKey = nullptr;
    m_publicKeyLength = 0;
    void* bytes = nullptr;
    DWORD length = 0;
    if (GetCertFieldBytes(certificate, "Public Key", &bytes) && bytes &&
        GetCertFieldDword(certificate, "Public key length", &length)) {
        m_publicKey = static_cast<BYTE*>(bytes);
        m_publicKeyLength = length;
    } else {
        CoTaskMemFree(bytes);
    }
}

// Redraws the page for the selected entry and must follow any change of the selection made in
// code. It may move the selection itself, so the role text, the edits, the key and the icon are
// all taken from the value left after that step.
void CCertPage::Refresh() {
    auto* roles = static_cast<CComboBox*>(GetDlgItem(kRoles));
    int selected = Selection();
    // If the second certificate of a chain that is not X509 is unsigned, the first entry cannot be
    // selected and the selection moves on to entry 1. UpdateNavigation makes the same test to
    // disable the button leading back; keep the two alike, or the button would seem to do nothing.
    if (selected == 0 && m_mode >= kOwnCertificate && !m_x509List && m_lastListedIndex >= 0 &&
        ShownCount() > 1 && !IsCertificateSigned(Shown(1))) {
        roles->SetCurSel(1);
        selected = 1;
    }
    m_roleText.Empty();
    if (selected >= 0)
        roles->GetLBText(selected, m_roleText);
    if (selected > m_lastListedIndex) {
        if (m_mode >= kOwnCertificate) {
            SetDlgItemText(kX509Button, kViewX509);
            LoadPublicKey(LastOfChain());
            GetDlgItem(kPublicKeyButton)->EnableWindow(TRUE);
        } else {
            GetDlgItem(kPublicKeyButton)->EnableWindow(FALSE);
            SetDlgItemText(kX509Button, m_signerLinked ? kUnlinkX509 : kLinkX509);
        }
        // A linked signer's X509 certificate gives the texts and the dates.
        SetEditsReadOnly(m_signerLinked, m_signerLinked);
        if (m_mode >= kOwnCertificate) {
            // A certificate that already exists is only viewed. With m_editing off, Validate and
            // OnApply return TRUE without checking or saving.
            m_editing = false;
            SetEditsReadOnly(true, true);
        }
        ShowOwnValues();
    } else if (selected >= 0) {
        SetDlgItemText(kX509Button, kViewX509);
        GetDlgItem(kPublicKeyButton)->EnableWindow(TRUE);
        SetEditsReadOnly(true, true);
        // The entry number is not the certificate's index when some certificates have no role, so
        // it goes through the map.
        ICertificate* listed = Shown(m_entryCertificate[size_t(selected)]);
        LoadPublicKey(listed);
        ShowListed(listed);
    }
    UpdateNavigation();
    const int last = LastEntry();
    // The icon depends on the distance from the end of the list: of four entries, 3 gets the last
    // icon, 2 the one before last, and 0 and 1 the common one.
    ShowEngineIcon(GetDlgItem(kRoleIcon), selected == last       ? kLastEntryIcon
                                          : selected == last - 1 ? kBeforeLastIcon
                                                                 : kOtherEntryIcon);
    // OnInitDialog also comes through here, so m_pageActive holds back the popup until the page is
    // really in front. The clamp keeps the context within 18000 to 18002, even with nothing
    // selected.
    if (CCertPageOwner* owner = Owner(); owner && owner->Hints().IsOn() && m_pageActive)
        ShowControlPopupHelp(kFirstRoleContext + UINT(std::clamp(selected, 0, 2)), this, kRoles);
}

void CCertPage::UpdateNavigation() {
    const int selected = Selection();
    bool certifiedBy = selected > 0;
    if (selected == 1 && m_mode >= kOwnCertificate && !m_x509List && ShownCount() > 1 &&
        !IsCertificateSigned(Shown(1)))
        certifiedBy = false;
    const bool certifies = selected != LastEntry();
    CWnd* focus = GetFocus();
    CWnd* byButton = GetDlgItem(kCertifiedBy);
    CWnd* certifiesButton = GetDlgItem(kCertifies);
    const bool focused = focus && (focus->GetSafeWidget() == byButton->GetSafeWidget() ||
                                   focus->GetSafeWidget() == certifiesButton->GetSafeWidget());
    // Noted before the buttons change, because disabling a focused button can move the focus. If
    // the focused button is about to be disabled, the focus goes to the other one, so the keyboard
    // user is not left without a control.
    const bool byHadFocus = focused && focus->GetSafeWidget() == byButton->GetSafeWidget();
    byButton->EnableWindow(certifiedBy);
    certifiesButton->EnableWindow(certifies);
    if (focused && byHadFocus && !certifiedBy)
        certifiesButton->SetFocus();
    else if (focused && !byHadFocus && !certifies)
        byButton->SetFocus();
}

// Does nothing unless the own entry is selected, since the edits otherwise show another
// certificate and would overwrite the own values. The e-mail and dates are written back so that
// the screen shows what was stored.
void CCertPage::StoreEdits() {
    if (!OwnSelected())
        return;
    for (const TextField& text : kTextFields)
        GetDlgItemText(text.edit, *ValueOf(text.edit));
    // An e-mail left empty is kept as one blank.
    if (m_eMail.IsEmpty()) {
        m_eMail = " ";
        SetDlgItemText(kEMail, m_eMail);
    }
    for (int date : kDates) {
        CString text;
        GetDlgItemText(date, text);
        *ValueOf(date) = Trimmed(text);
        SetDlgItemText(date, *ValueOf(date));
    }
}

void CCertPage::OnEditLeft() {
    StoreEdits();
}

// Replaces day, month and year but keeps the time of day in parts, so a newly typed expiry date
// still ends at 23:59:59 if the default did. The parts change only when every test has passed.
bool CCertPage::CheckDate(const CString& text, TimeParts* parts) const {
    const auto date = ParseDate(text.str(), m_dateOrder);
    if (!date || !IsValidDate(*date))
        return false;
    TimeParts checked = *parts;
    checked.day = date->day;
    checked.month = date->month;
    checked.year = date->year;
    // The certificate keeps its times as unsigned 32-bit seconds: later dates cannot be stored.
    if (!FitsCertificateTime(checked.Time()))
        return false;
    *parts = checked;
    return true;
}

// Checks the members, not the controls, so StoreEdits must have run before. The first failure
// shows its message, reports its control through failingControl and ends the check.
BOOL CCertPage::Validate(int* failingControl) {
    if (!m_editing)
        return TRUE;
    const auto refuse = [&](UINT message, int control) {
        EngineMessageBox(message, this, MB_ICONSTOP);
        if (failingControl)
            *failingControl = control;
        return FALSE;
    };
    if (m_displayName.IsEmpty())
        return refuse(ids::kEnterDisplayName, kDisplayName);
    if (m_ownerName.IsEmpty())
        return refuse(ids::kEnterOwnerName, kOwnerName);
    const DateParts today = LocalDate(m_today.GetTime());
    const int64_t startOfToday = MakeLocalTime(today.year, today.month, today.day, 0, 0, 0);
    const int64_t endOfToday = MakeLocalTime(today.year, today.month, today.day, 23, 59, 59);
    if (!CheckDate(m_validFromText, &m_validFrom) || m_validFrom.Time() < startOfToday)
        return refuse(ids::kEnterStartDate, kValidFrom);
    // The default time of 23:59:59 lets a certificate expire today. A linked signer certificate
    // brings its own time of day, so one that runs out at noon today is refused.
    if (!CheckDate(m_validToText, &m_validTo) || m_validTo.Time() < endOfToday ||
        m_validTo.Time() <= m_validFrom.Time())
        return refuse(ids::kEnterExpireDate, kValidTo);
    return TRUE;
}

// The dates come from the parts and not from the texts, so they match what was typed only after
// Validate has accepted it. The role is that of the entry Refresh last showed.
void CCertPage::GetCertificateInfo(CCertInfo* info, CString* certificateId) const {
    info->displayName = m_displayName;
    info->eMail = m_eMail;
    info->fax = m_fax;
    info->address = m_address;
    info->organization = m_organization;
    info->ownerName = m_ownerName;
    info->title = m_title;
    info->phone = m_phone;
    info->wwwHomePage = m_wwwHomePage;
    info->x500 = m_x500;
    info->certificateRole = m_roleText;
    info->validFrom = CTime(time_t(m_validFrom.Time()));
    info->validTo = CTime(time_t(m_validTo.Time()));
    *certificateId = m_certificateId;
}

// No upper limit is needed, as UpdateNavigation disables this button on the last entry. In MFC,
// SetCurSel sends no CBN_SELCHANGE, so Refresh is called here.
void CCertPage::OnCertifies() {
    static_cast<CComboBox*>(GetDlgItem(kRoles))->SetCurSel(Selection() + 1);
    Refresh();
}

void CCertPage::OnCertifiedBy() {
    static_cast<CComboBox*>(GetDlgItem(kRoles))->SetCurSel(std::max(Selection() - 1, 0));
    Refresh();
}

void CCertPage::OnRoleChange() {
    Refresh();
}

void CCertPage::OnPublicKey() {
    CPublicKeyInfoDlg dialog(this);
    dialog.SetKey(m_publicKey, m_publicKeyLength, m_roleText);
    dialog.DoModal();
}

// The button has two uses. For an existing or listed certificate it shows the X.500 text; for a
// new one it links a signer's certificate or drops the linked one. Dropping it empties the slot
// and the X.500 text, while the other imported values stay and can be edited again.
void CCertPage::OnX509() {
    if (m_mode >= kOwnCertificate || m_showingSignerChain || !OwnSelected()) {
        ShowEngineText(this, BreakX500Lines(GetDlgItem(kX500)->GetWindowTextString()), MB_OK);
        return;
    }
    if (m_signerLinked) {
        ReleaseAndClear(m_signerX509Slot);
        m_signerLinked = false;
        SetDlgItemText(kX509Button, kLinkX509);
        GetDlgItem(kSignerChain)->EnableWindow(FALSE);
        m_x500.Empty();
        SetDlgItemText(kX500, "");
    } else {
        CGetSignerCertDlg dialog(this);
        dialog.SetSignerSlot(m_signerX509Slot);
        // OK alone is not enough: the link counts only if the dialog has left a certificate list
        // in the slot.
        if (dialog.DoModal() == IDOK && m_signerX509Slot && *m_signerX509Slot) {
            m_signerLinked = true;
            ImportSignerFields();
            SetDlgItemText(kX509Button, kUnlinkX509);
            GetDlgItem(kSignerChain)->EnableWindow(TRUE);
        }
    }
    SetEditsReadOnly(m_signerLinked, m_signerLinked);
}

void CCertPage::ImportSignerFields() {
    IEnumCertificate* signer = *m_signerX509Slot;
    ULONG count = 0;
    ICertificate* last = nullptr;
    if (FAILED(signer->GetCertificatesCount(&count)) || !count ||
        FAILED(signer->GetCertificateByIndex(count - 1, &last)))
        return;
    // FillRoleList passes over certificates without a role, so writing one here lets this
    // certificate appear in the signer's chain.
    SetCertFieldString(last, "Certificate role", CString(LoadEngineString(ids::kSignerX509Role)));
    for (const TextField& text : kTextFields) {
        CString value;
        GetCertFieldString(last, text.field, &value);
        // The names stay the user's when the certificate has none.
        if (value.IsEmpty() && (text.edit == kDisplayName || text.edit == kOwnerName))
            continue;
        *ValueOf(text.edit) = value;
    }
    DWORD validTo = 0;
    // Only the expiry date is taken over; the start date remains the page's own.
    if (GetCertFieldDword(last, "Valid To Date:", &validTo) && validTo)
        SetDateFromTime(validTo, &m_validToText, &m_validTo);
    ShowOwnValues();
}

// The flag must be set before FillRoleList, which uses it to decide whether there is an own entry.
// Refilling clears the selection, so the last entry is selected afterwards.
void CCertPage::ShowChain(bool signerChain) {
    m_shownList = signerChain && m_signerX509Slot ? *m_signerX509Slot : m_chainList;
    m_showingSignerChain = signerChain;
    FillRoleList();
    static_cast<CComboBox*>(GetDlgItem(kRoles))->SetCurSel(LastEntry());
    Refresh();
}

void CCertPage::OnIssuerChain() {
    // CheckRadioButton takes the lowest and highest id of the group, here 10263 and 10289, then
    // the one to check.
    CheckRadioButton(kSignerChain, kIssuerChain, kIssuerChain);
    ShowChain(false);
}

void CCertPage::OnSignerChain() {
    CheckRadioButton(kSignerChain, kIssuerChain, kSignerChain);
    ShowChain(true);
}

BOOL CCertPage::OnSetActive() {
    m_pageActive = true;
    EngineHelp::OnSetActive();
    CCertPageOwner* owner = Owner();
    if (owner && owner->Hints().IsOn()) {
        ShowControlPopupHelp(kTabContext, GetSheet(), AFX_IDC_TAB_CONTROL);
        owner->Hints().SetLastHinted(kDisplayName);
    }
    return TRUE;
}

// Brings the page back to its own entry before it is left, so that the members and m_roleText
// describe the own certificate. The signer's chain goes first, because it has no own entry to
// return to.
BOOL CCertPage::OnKillActive() {
    m_pageActive = false;
    if (m_showingSignerChain) {
        CheckRadioButton(kSignerChain, kIssuerChain, kIssuerChain);
        ShowChain(false);
    }
    if (OwnSelected()) {
        StoreEdits();
    } else if (LastEntry() > m_lastListedIndex) {
        static_cast<CComboBox*>(GetDlgItem(kRoles))->SetCurSel(m_lastListedIndex + 1);
        Refresh();
    }
    return TRUE;
}

BOOL CCertPage::OnApply() {
    if (!m_editing)
        return TRUE;
    // The edit that has the focus may not have reported leaving yet, so its text is fetched before
    // the owner saves.
    StoreEdits();
    CCertPageOwner* owner = Owner();
    return owner ? owner->SaveFromPage() : TRUE;
}

// The role box gets its help from the position. Outside the certificate sheet the last entry gives
// 18002 and the one before it 18001; inside the sheet the last gives 18001. Other entries give
// 18025 in an X509 list and 18000 elsewhere.
UINT CCertPage::PopupContext(int id) {
    if (id == kRoles) {
        const int selected = Selection();
        const int last = LastEntry();
        if (selected == last)
            return m_inCertSheet ? 18001 : 18002;
        if (selected == last - 1 && !m_inCertSheet)
            return 18001;
        return m_x509List ? 18025 : 18000;
    }
    if (id == kX509Button && m_mode == kNewCertificate && !m_showingSignerChain && OwnSelected() &&
        !m_inCertSheet)
        return m_signerLinked ? 18024 : 18023;
    return UINT(id);
}

void CCertPage::HelpAnswered() {
    if (CCertPageOwner* owner = Owner())
        owner->SheetKeys().Clear();
}

// The role box gets a hint that depends on its entry, the edits and three of the buttons use their
// own id, and the radio buttons and the X509 button get none.
void CCertPage::OnControlFocus(int id) {
    CWnd* control = GetDlgItem(id);
    GreyReadOnlyEdit(control);
    CCertPageOwner* owner = Owner();
    if (!owner)
        return;
    if (id == kRoles)
        owner->Hints().Hint(this, id, kFirstRoleContext + UINT(std::clamp(Selection(), 0, 2)));
    else if (dynamic_cast<CEdit*>(control) || id == kCertifies || id == kCertifiedBy ||
             id == kPublicKeyButton)
        owner->Hints().Hint(this, id, UINT(id));
}
