// The base of the engine's dialogs, sheets and pages: the help keys, help requests and tooltips of the
// engine's scheme (dialog_help.h), answered from the tables each dialog gives.
#pragma once

#include "corvane/engine_ui/dialog_help.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/dialog.h"

#include <algorithm>
#include <vector>

namespace corvane::engine_ui {

struct HelpTable {
    UINT topic = 0;           // opened by F1 without Shift
    std::vector<int> silent;  // controls that give no help
    std::vector<int> tipless; // controls that have no tooltip
};

template <class Base> class EngineHelp : public Base {
public:
    using Base::Base;

    BOOL PreTranslateMessage(MSG* msg) override {
        m_keys.Track(msg);
        return Base::PreTranslateMessage(msg);
    }

    // A control's set-focus notification runs OnControlFocus before the dialog's own handlers.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (IsSetFocus(this->GetDlgItem(LOWORD(wParam)), HIWORD(wParam)))
            OnControlFocus(LOWORD(wParam));
        return Base::OnCommand(wParam, lParam);
    }

    BOOL OnHelpInfo(HELPINFO* info) override {
        const int id = HelpControlId(info);
        AnswerHelp(this, m_keys, IsSilent(id) ? 0 : id, m_help.topic, id ? PopupContext(id) : 0);
        HelpAnswered();
        return TRUE;
    }

    BOOL OnToolTipText(UINT id, std::string& text) override {
        if (std::find(m_help.tipless.begin(), m_help.tipless.end(), int(id)) != m_help.tipless.end())
            return FALSE;
        return EngineToolTip(id, text);
    }

    HelpKeys& Keys() { return m_keys; }

protected:
    // Whether control `id` gives no help in the dialog's present state; the table says unless overridden.
    virtual bool IsSilent(int id) const {
        return std::find(m_help.silent.begin(), m_help.silent.end(), id) != m_help.silent.end();
    }
    // The popup context of control `id` in the dialog's present state; its id unless a table says else.
    virtual UINT PopupContext(int id) { return UINT(id); }
    // Runs after every help request (a page clears its sheet's keys too).
    virtual void HelpAnswered() {}
    // Control `id` got the focus (hints).
    virtual void OnControlFocus(int /*id*/) {}

    HelpTable m_help;
    HelpKeys m_keys;
};

using CEngineDialog = EngineHelp<CDialog>;

} // namespace corvane::engine_ui
