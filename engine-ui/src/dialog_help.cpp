/*
 * Supplies the help, hint and text helpers that the engine's dialogs share. HintState shows a
 * control's popup help on focus while hints are switched on. HelpKeys gathers the F1 and Shift
 * state from messages, and AnswerHelp reads that state to choose the kind of help, then clears it.
 */
#include "corvane/engine_ui/dialog_help.h"

#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/wnd.h"

#include <algorithm>
#include <openssl/crypto.h>

namespace corvane::engine_ui {

namespace {
constexpr size_t kTipLength = 79;
} // namespace

void HintState::Load() {
    BYTE stored = 0;
    if (GetShowHint(&stored)) {
        m_on = stored != 0;
        return;
    }
    // With no stored setting hints start switched on, and storing that lets the next Load find a
    // value.
    m_on = true;
    SetShowHint(1);
}

void HintState::Set(bool on) {
    m_on = on;
    SetShowHint(on ? 1 : 0);
}

void HintState::Hint(CWnd* dialog, int controlId, UINT context) {
    // Focus returning to the control hinted last shows nothing new; another control must be hinted
    // in between.
    if (!m_on || controlId == m_last)
        return;
    m_last = controlId;
    ShowControlPopupHelp(context, dialog, UINT(controlId));
}

void HelpKeys::Track(const MSG* msg) {
    TrackHelpKeys(msg, &m_f1, &m_shift);
}

bool IsSetFocus(CWnd* control, UINT code) {
    if (dynamic_cast<CEdit*>(control))
        return code == EN_SETFOCUS;
    if (dynamic_cast<CComboBox*>(control))
        return code == CBN_SETFOCUS;
    if (dynamic_cast<CListBox*>(control))
        return code == LBN_SETFOCUS;
    return dynamic_cast<CButton*>(control) && code == BN_SETFOCUS;
}

int HelpControlId(const HELPINFO* info) {
    return info && info->iCtrlId > 0 ? info->iCtrlId : 0;
}

void AnswerHelp(CWnd* dialog, HelpKeys& keys, int controlId, UINT topic, UINT context,
                std::initializer_list<int> silent) {
    // Id 0 is what HelpControlId gives when the request names no control.
    const bool quiet = controlId == 0 || std::find(silent.begin(), silent.end(), controlId) != silent.end();
    if (!quiet) {
        if (keys.F1() && !keys.Shift())
            EngineWinHelp(dialog, HELP_CONTEXT, topic);
        else
            ShowControlPopupHelp(context, dialog, UINT(controlId));
    }
    // Cleared on the quiet path too, or an old F1 press would steer the next request.
    keys.Clear();
}

int ShowEngineText(CWnd* owner, const std::string& text, UINT style) {
    return corvane::ui::ShowMessageBox(owner, text, LoadEngineString(corvane::engine::ids::kCaption), style,
                                       0);
}

void WipeText(CString& text) {
    const int length = text.GetLength();
    // Setting the length to 0 alone would leave the characters in memory; OPENSSL_cleanse is a
    // wipe that the compiler does not drop.
    if (length > 0)
        OPENSSL_cleanse(text.GetBuffer(length), size_t(length));
    text.ReleaseBuffer(0);
}

BOOL EngineToolTip(UINT id, std::string& text) {
    CString tip;
    if (!GetControlTipText(id, &tip))
        return FALSE;
    text = tip.str().substr(0, kTipLength);
    return TRUE;
}

} // namespace corvane::engine_ui
