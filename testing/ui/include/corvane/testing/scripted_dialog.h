// What a test's script does with a dialog on screen: read what it shows, act on controls by id as a user
// would (each action gives the control the focus first, so focus notifications run as they would).
#pragma once

#include "corvane/base/types.h"

#include <string>

class CDialog;
class QWidget;

namespace corvane::testing {

class ScriptedDialog {
public:
    explicit ScriptedDialog(CDialog& dialog) : m_dialog(dialog) {}

    CDialog& Dialog() { return m_dialog; }
    UINT TemplateId() const;
    std::string Caption() const;
    bool IsOpen() const;

    std::string Text(int id) const;
    bool IsEnabled(int id) const;
    bool IsVisible(int id) const;
    bool IsChecked(int id) const;
    bool IsReadOnly(int id) const;
    int FocusId() const;
    // The rows of a list box, combo box or list view (column 0).
    int Count(int id) const;
    int Selection(int id) const;
    // The text of row `row` of a list box or combo box, or of a list view's cell.
    std::string Cell(int id, int row, int column = 0) const;
    // The icon id of an icon static (0 when none was set).
    UINT IconId(int id) const;
    // The position of a progress bar or slider.
    int Position(int id) const;
    // The tool tip the dialog gives control `id` (empty when none), the pointer resting at (x, y) of the
    // control.
    std::string ToolTip(int id, int x = 1, int y = 1) const;

    void SetText(int id, const std::string& text);
    // Types `text` (ANSI) into edit `id` one key at a time, as a user does, so that no whole copy of it is
    // made outside the edit.
    void Type(int id, const char* text);
    void Click(int id);
    void SetCheck(int id, bool checked);
    // Picks entry `index` of a combo box, list box or list view.
    void Select(int id, int index);
    // A double click on entry `index` of a list box or list view.
    void DoubleClick(int id, int index);
    void SetSlider(int id, int position);
    void Focus(int id);
    // A key pressed and released at the focused control (shift held when asked).
    void Key(UINT virtualKey, bool shift = false);
    // A context-help click on control `id`.
    void Help(int id);
    // A click on tab `index` of a property sheet.
    void SelectPage(int index);
    // Lets timers and posted messages run for `milliseconds`.
    void Wait(int milliseconds);

private:
    QWidget* control(int id) const;
    CDialog& m_dialog;
};

} // namespace corvane::testing
