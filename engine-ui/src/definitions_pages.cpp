/*
 * Gives the pages of the definitions sheet their shared behaviour. A page finds its sheet through
 * GetDefinitions and passes saving, hints and change marks on to it. Changes reported before
 * Unlock are ignored, so until then neither the page nor the sheet's owner is marked as modified.
 */
#include "corvane/engine_ui/definitions_pages.h"

#include "corvane/engine/crypt_data.h"
#include "corvane/engine/messages.h"
#include "corvane/engine_ui/definitions.h"
#include "engine_icons.h"

#include <algorithm>

CDefinitionsPage::CDefinitionsPage(DialogTemplate dialogTemplate, UINT tabIcon, UINT tabContext,
                                   int firstHinted, std::vector<int> hinted)
    : EngineHelp<CPropertyPage>(dialogTemplate), tabContext_(tabContext), firstHinted_(firstHinted),
      hinted_(std::move(hinted)) {
    m_help.topic = dialogTemplate.id;
    corvane::engine_ui::SetEngineTabIcon(*this, tabIcon);
}

CDefinitions* CDefinitionsPage::GetDefinitions() const {
    // Null when there is no sheet or it is of another class, so callers test the result before
    // use.
    return dynamic_cast<CDefinitions*>(GetSheet());
}

void CDefinitionsPage::Unlock() {
    unlocked_ = TRUE;
    if (IsCreated())
        EnableControls();
}

BOOL CDefinitionsPage::OnApply() {
    CDefinitions* sheet = GetDefinitions();
    // The sheet is saved first; with no sheet or a failed save the base OnApply is skipped and the
    // result is FALSE.
    return sheet && sheet->Save() && CPropertyPage::OnApply();
}

BOOL CDefinitionsPage::OnSetActive() {
    EngineHelp::OnSetActive();
    if (CDefinitions* sheet = GetDefinitions())
        sheet->HintTab(int(tabContext_ - 18006), firstHinted_);
    return TRUE;
}

void CDefinitionsPage::HelpAnswered() {
    if (CDefinitions* sheet = GetDefinitions())
        sheet->SheetKeys().Clear();
}

void CDefinitionsPage::OnControlFocus(int id) {
    GreyReadOnlyEdit(GetDlgItem(id));
    CDefinitions* sheet = GetDefinitions();
    if (sheet && std::find(hinted_.begin(), hinted_.end(), id) != hinted_.end())
        sheet->Hints().Hint(this, id, UINT(id));
}

void CDefinitionsPage::SetReadOnly(int id, BOOL readOnly) {
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id)))
        edit->SetReadOnly(readOnly);
}

void CDefinitionsPage::Enable(int id, BOOL enable) {
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable);
}

void CDefinitionsPage::OnModified() {
    if (!unlocked_)
        return;
    pageModified_ = TRUE;
    CDefinitions* sheet = GetDefinitions();
    if (!sheet)
        return;
    // In these two modes a change on this page also counts as a change of the user page.
    if (mode_ == kDefinitionsNew || mode_ == kDefinitionsOwner)
        sheet->userPage.OnModified();
    if (sheet->GetOwner())
        sheet->GetOwner()->SetModified();
}
