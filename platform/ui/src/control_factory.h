// Making the Qt widget of a control and wiring its notifications to the window that holds it.
#pragma once

#include "corvane/ui/dialog_template.h"

#include <QString>

class QWidget;

namespace corvane::ui {

QWidget* createControl(QWidget* parent, ControlKind kind, const QString& text, DWORD style, int id);
// Tells the window that holds `widget` (a control made elsewhere) of its focus changes, tool-tip requests
// and context-help clicks, as for the controls createControl makes.
void watchControl(QWidget* widget, ControlKind kind);
// The control a label's or a group box's letter ('&') takes the focus to.
void setLetterTarget(QWidget* labelOrGroup, QWidget* target);
// The window styles of a dialog's extended style: top-most, the caption's help button.
void applyExtendedStyle(QWidget* window, DWORD exStyle);

} // namespace corvane::ui
