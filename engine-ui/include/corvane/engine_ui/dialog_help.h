// Help, hints and tooltips of the engine's dialogs, one scheme for all; each dialog gives only its tables.
//   Help: F1 without Shift opens the dialog's topic; Shift+F1 and the caption's help button show the
//   control's popup. Controls without an id, and those a dialog names silent, give none.
//   Hints: while "Show hint" is on, a control that gets the focus shows its popup once, until another
//   control has shown one.
//   Tooltips: from the engine's tooltip table by control id, cut to 79 characters.
#pragma once

#include "corvane/base/types.h"
#include "corvane/mfc/cstring.h"

#include <initializer_list>
#include <string>
#include <vector>

class CWnd;
struct HELPINFO;
struct MSG;

namespace corvane::engine_ui {

// The "Show hint" setting and the control hinted last; a sheet keeps one for all its pages.
class HintState {
public:
    // Reads the setting; when it cannot be read it becomes 1 and is written.
    void Load();
    bool IsOn() const { return m_on; }
    // The box was clicked: the setting follows it and is written.
    void Set(bool on);
    // Shows the popup `context` at control `controlId` of `dialog` when hints are on and the control was
    // not hinted last; it then counts as hinted last.
    void Hint(CWnd* dialog, int controlId, UINT context);
    void SetLastHinted(int controlId) { m_last = controlId; }
    int LastHinted() const { return m_last; }

private:
    bool m_on = true;
    int m_last = 0;
};

class HelpKeys {
public:
    // Message pre-translation: notes key-downs of F1 and Shift.
    void Track(const MSG* msg);
    bool F1() const { return m_f1; }
    bool Shift() const { return m_shift; }
    void Clear() { m_f1 = m_shift = FALSE; }

private:
    BOOL m_f1 = FALSE;
    BOOL m_shift = FALSE;
};

// Whether `code` from `control` tells that it got the focus (each kind of control has its own code).
bool IsSetFocus(CWnd* control, UINT code);

// The control a help request names, or 0 when it names none (a window without an id, a label).
int HelpControlId(const HELPINFO* info);

// Answers a help request of `dialog`: nothing for control 0 or one of `silent`; with F1 and no Shift the
// topic `topic`; otherwise the popup `context` at the control. The keys are cleared afterwards.
void AnswerHelp(CWnd* dialog, HelpKeys& keys, int controlId, UINT topic, UINT context,
                std::initializer_list<int> silent = {});

// A message box with the product caption, owned by `owner`; the button pressed.
int ShowEngineText(CWnd* owner, const std::string& text, UINT style);

// Overwrites a secret text (a password) with zeros and empties it.
void WipeText(CString& text);

// The tooltip of control `id`: its text from the engine's table, cut to 79 characters; FALSE when none.
BOOL EngineToolTip(UINT id, std::string& text);

} // namespace corvane::engine_ui
