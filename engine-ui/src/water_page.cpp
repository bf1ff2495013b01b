/*
 * Edits the two caption lines of a watermark, one at a time, beside a live preview. The radio
 * button handlers set currentLine_, LoadLine copies that line into the controls, and
 * EnableControls then decides from mode_, unlocked_ and the check boxes what may be changed. The
 * other handlers write their changes straight into Line(), so switching lines needs no save step.
 * Loading must come before enabling, because the enabling methods read the check boxes and store
 * them back into the line.
 */
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/definitions.h"
#include "corvane/ui/common_dialogs.h"

namespace ids = corvane::engine::ids;

namespace {

constexpr UINT kTabIcon = 10242;
constexpr UINT kTabPopup = 18009;
// The combo index is the only link between a shown word and a stored DT_ flag, so each flag array
// and its item array must keep the same order. Index 2 shows "Right" and stores DT_RIGHT.
constexpr UINT kHorizontalFlags[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
constexpr UINT kVerticalFlags[] = {DT_TOP, DT_VCENTER, DT_BOTTOM};
constexpr const char* kHorizontalItems[] = {"Left", "Center", "Right"};
constexpr const char* kVerticalItems[] = {"Top", "Center", "Bottom"};
constexpr COLORREF kMessageRed = RGB(255, 0, 0);

DialogTemplate captionTemplate() {
    using P = CWaterPage;
    const DWORD box = WS_TABSTOP;
    return DialogTemplate{
        P::kTemplateId,
        "Caption",
        252,
        218,
        {
            {IDC_STATIC, ControlKind::GroupBox, "Inkmark caption Options", 7, 4, 118, 52},
            {P::kUseBox, ControlKind::CheckBox, "Use &caption", 12, 15, 100, 10, box},
            {P::kAllowSuspendBox, ControlKind::CheckBox, "&Allow to suspend", 12, 28, 100, 10, box},
            {P::kSuspendBox, ControlKind::CheckBox, "&Suspend caption", 12, 41, 100, 10, box},
            {IDC_STATIC, ControlKind::GroupBox, "Alignment", 128, 4, 117, 52},
            {IDC_STATIC, ControlKind::Static, "&Horizontal", 133, 17, 40, 8},
            {P::kHorizontalCombo, ControlKind::ComboBox, "", 175, 15, 65, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
            {IDC_STATIC, ControlKind::Static, "&Vertical", 133, 35, 40, 8},
            {P::kVerticalCombo, ControlKind::ComboBox, "", 175, 33, 65, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
            {P::kFontButton, ControlKind::PushButton, "Choose Fo&nt", 7, 59, 70, 14, WS_TABSTOP},
            {IDC_STATIC, ControlKind::GroupBox, "Caption &text", 7, 76, 238, 40},
            // The line choices are as wide as their texts need in the page's font; the edit gives way.
            {P::kTextEdit, ControlKind::Edit, "", 12, 90, 148, 12, WS_TABSTOP | ES_AUTOHSCROLL},
            {P::kSignerCaptionRadio, ControlKind::RadioButton, "Signer's caption", 165, 86, 77, 10,
             WS_GROUP | WS_TABSTOP},
            {P::kMessageRadio, ControlKind::RadioButton, "Inkmark message", 165, 100, 77, 10},
            {P::kPreviewGroup, ControlKind::GroupBox, "Caption Preview", 7, 119, 238, 94},
        }};
}

// A flag that is not in the table gives 0, the same as the first entry. A vertical 6 matches none
// of DT_TOP, DT_VCENTER and DT_BOTTOM, so it is shown as "Top".
int IndexOf(const UINT (&flags)[3], UINT flag) {
    for (int index = 0; index < 3; ++index)
        if (flags[index] == flag)
            return index;
    return 0;
}

} // namespace

CWaterPage::CWaterPage()
    : CDefinitionsPage(captionTemplate(), kTabIcon, kTabPopup, kUseBox,
                       {kTextEdit, kVerticalCombo, kHorizontalCombo, kUseBox, kSuspendBox, kAllowSuspendBox,
                        kFontButton}) {
    MapControl(kUseBox, BN_CLICKED, &CWaterPage::OnUse);
    MapControl(kAllowSuspendBox, BN_CLICKED, &CWaterPage::OnAllowSuspend);
    MapControl(kSuspendBox, BN_CLICKED, &CWaterPage::OnSuspend);
    MapControl(kTextEdit, EN_CHANGE, &CWaterPage::OnTextChange);
    MapControl(kHorizontalCombo, CBN_SELCHANGE, &CWaterPage::OnHorizontal);
    MapControl(kVerticalCombo, CBN_SELCHANGE, &CWaterPage::OnVertical);
    MapControl(kFontButton, BN_CLICKED, &CWaterPage::OnFont);
    MapControl(kSignerCaptionRadio, BN_CLICKED, &CWaterPage::OnSignerCaption);
    MapControl(kMessageRadio, BN_CLICKED, &CWaterPage::OnMessage);
}

// An index outside 0 to 2 falls back to DT_LEFT; that covers the -1 a combo box returns when
// nothing is selected.
UINT CWaterPage::HorizontalFlag(int index) {
    return index >= 0 && index < 3 ? kHorizontalFlags[index] : DT_LEFT;
}

UINT CWaterPage::VerticalFlag(int index) {
    return index >= 0 && index < 3 ? kVerticalFlags[index] : DT_TOP;
}

int CWaterPage::HorizontalIndex(UINT flag) {
    return IndexOf(kHorizontalFlags, flag);
}

int CWaterPage::VerticalIndex(UINT flag) {
    return IndexOf(kVerticalFlags, flag);
}

void CWaterPage::SetFontData(const CFontInfo& font) {
    preview_.SetFontData(font.faceName, font.fontBytes, font.fontLength);
}

// The call must name EngineHelp: without it the method would call itself without end.
bool CWaterPage::IsSilent(int id) const {
    return id == kPreviewWindow || id == kPreviewGroup || EngineHelp::IsSilent(id);
}

BOOL CWaterPage::OnInitDialog() {
    EngineHelp::OnInitDialog();
    EnableToolTips(TRUE);
    // The lists must be filled before LoadLine runs. With an empty list nothing can be selected,
    // GetCurSel gives -1, and the alignment handlers would store DT_LEFT and DT_TOP over the
    // line's own values.
    for (const char* item : kHorizontalItems)
        static_cast<CComboBox*>(GetDlgItem(kHorizontalCombo))->AddString(item);
    for (const char* item : kVerticalItems)
        static_cast<CComboBox*>(GetDlgItem(kVerticalCombo))->AddString(item);
    CWnd* group = GetDlgItem(kPreviewGroup);
    RECT inside{};
    group->GetClientRect(&inside);
    // The preview is a child of the group box, so its place is counted from that box. The 15 at
    // the top leaves room for the box's title: a client area of 300 by 120 gives a preview from
    // (1, 15) to (299, 119).
    preview_.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER,
                    RECT{inside.left + 1, inside.top + 15, inside.right - 1, inside.bottom - 1}, group,
                    kPreviewWindow);
    // currentLine_ counts from 1 but GetLine from 0: the signer's caption is 1 here and GetLine(0)
    // there.
    currentLine_ = 1;
    CheckRadioButton(kSignerCaptionRadio, kMessageRadio, kSignerCaptionRadio);
    if (mode_ == kDefinitionsNew) {
        unlocked_ = TRUE;
        const LOGFONT captionFont = ArialLogFont(-15, FW_NORMAL);
        CWatermark& settings = *preview_.GetWatermark();
        // An empty text marks a line that nobody has filled in yet. Only such a line gets
        // defaults, so settings handed to the page survive; this one gets a font but stays
        // switched off.
        if (settings.GetLine(0).text.IsEmpty())
            settings.GetLine(0).font = captionFont;
        CaptionLine& message = settings.GetLine(1);
        if (message.text.IsEmpty()) {
            message.font = captionFont;
            message.color = kMessageRed;
            message.text = LoadEngineString(ids::kDefaultInkmarkMessage);
            message.useCaption = TRUE;
        }
    }
    // UpdateUseState and UpdateSuspendState write the check boxes into the line. Run before
    // LoadLine, they would overwrite the stored switches with boxes that are still blank.
    LoadLine();
    EnableControls();
    Repaint();
    return TRUE;
}

void CWaterPage::LoadLine() {
    CaptionLine& line = Line();
    const CString text = line.text;
    // Setting the text from code also raises EN_CHANGE. The flag makes OnTextChange ignore it;
    // otherwise just showing a line would mark it as modified.
    loading_ = true;
    SetDlgItemText(kTextEdit, text);
    loading_ = false;
    static_cast<CComboBox*>(GetDlgItem(kHorizontalCombo))->SetCurSel(HorizontalIndex(line.horizontal));
    static_cast<CComboBox*>(GetDlgItem(kVerticalCombo))->SetCurSel(VerticalIndex(line.vertical));
    // A stored alignment the lists do not offer is rewritten as the one they show.
    OnHorizontal();
    // With a stored vertical of 6 the list shows index 0, so this call stores DT_TOP and reports a
    // change. A value the list offers comes back unchanged, and OnAlignment returns early.
    OnVertical();
    CheckDlgButton(kUseBox, line.useCaption ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kAllowSuspendBox, line.allowToSuspend ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kSuspendBox, line.suspendCaption ? BST_CHECKED : BST_UNCHECKED);
}

void CWaterPage::EnableControls() {
    for (int id : {kAllowSuspendBox, kUseBox, kFontButton, kSuspendBox, kVerticalCombo, kHorizontalCombo})
        Enable(id, FALSE);
    SetReadOnly(kTextEdit, TRUE);
    if (unlocked_ && mode_ < 3) {
        // The use box has to be enabled first, since UpdateUseState treats the line as editable
        // only when that box is both ticked and enabled.
        Enable(kUseBox, TRUE);
        UpdateUseState();
    }
    // This runs for locked pages too, and last, so it has the final word on the suspend box.
    UpdateSuspendState();
}

// Unticking the box locks the other choices but leaves the line's text, font and alignment stored,
// so ticking it again brings them back.
void CWaterPage::UpdateUseState() {
    const bool used = IsDlgButtonChecked(kUseBox) == BST_CHECKED;
    const bool editable = used && GetDlgItem(kUseBox)->IsWindowEnabled();
    for (int id : {kFontButton, kVerticalCombo, kHorizontalCombo, kAllowSuspendBox})
        Enable(id, editable);
    SetReadOnly(kTextEdit, !editable);
    // Suspending stays a signer's choice here too: an owner who ticks "Use caption" does not get it.
    Enable(kSuspendBox,
           editable && mode_ >= kDefinitionsDocument && IsDlgButtonChecked(kAllowSuspendBox) == BST_CHECKED);
    Line().useCaption = used;
}

void CWaterPage::UpdateSuspendState() {
    const bool allowed = IsDlgButtonChecked(kAllowSuspendBox) == BST_CHECKED;
    // Only a signer suspends, and only what the owner allowed; logged in or not.
    Enable(kSuspendBox, mode_ >= kDefinitionsDocument && allowed);
    // Withdrawing the permission must also end a suspension. The box is cleared before it is read
    // below, so a line is never stored as suspended without being allowed to be.
    if (!allowed)
        CheckDlgButton(kSuspendBox, BST_UNCHECKED);
    Line().allowToSuspend = allowed;
    Line().suspendCaption = IsDlgButtonChecked(kSuspendBox) == BST_CHECKED;
}

void CWaterPage::Repaint() {
    // The preview may not have a window yet, for instance before OnInitDialog has created it.
    if (preview_.GetSafeWidget())
        preview_.Invalidate();
}

void CWaterPage::OnUse() {
    UpdateUseState();
    OnModified();
}

void CWaterPage::OnAllowSuspend() {
    UpdateSuspendState();
    OnModified();
}

void CWaterPage::OnSuspend() {
    Line().suspendCaption = IsDlgButtonChecked(kSuspendBox) == BST_CHECKED;
    // A signer may suspend an allowed caption without logging in.
    CDefinitions* sheet = GetDefinitions();
    if (sheet && sheet->GetOwner())
        sheet->GetOwner()->SetModified();
}

void CWaterPage::OnTextChange() {
    if (loading_)
        return;
    GetDlgItemText(kTextEdit, Line().text);
    OnModified();
    Repaint();
}

// Serves both combos: the id picks the field and the flag table. The early return keeps a reload
// or a repeated choice from counting as a change.
void CWaterPage::OnAlignment(int combo) {
    const int index = static_cast<CComboBox*>(GetDlgItem(combo))->GetCurSel();
    const bool horizontal = combo == kHorizontalCombo;
    DWORD& stored = horizontal ? Line().horizontal : Line().vertical;
    const UINT flag = horizontal ? HorizontalFlag(index) : VerticalFlag(index);
    if (stored == flag)
        return;
    stored = flag;
    OnModified();
    Repaint();
}

void CWaterPage::OnFont() {
    CFontDialog dialog(&Line().font, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
    // The chooser starts from the line's colour as well as its font; CF_EFFECTS is what lets the
    // user change the colour and underline. On cancel the handler returns before it stores or
    // reports anything.
    dialog.m_cf.rgbColors = Line().color;
    if (dialog.DoModal() != IDOK)
        return;
    dialog.GetCurrentFont(&Line().font);
    Line().color = dialog.GetColor();
    OnModified();
    Repaint();
}

void CWaterPage::OnSignerCaption() {
    // Line() follows currentLine_, so this must be set before LoadLine reads the line.
    currentLine_ = 1;
    LoadLine();
    EnableControls();
}

void CWaterPage::OnMessage() {
    currentLine_ = 2;
    LoadLine();
    EnableControls();
}
