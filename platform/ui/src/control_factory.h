// Making the Qt widget of a control and wiring its notifications to the window that holds it.
#pragma once

#include "corvane/ui/dialog_template.h"

#include <QString>

class QWidget;

namespace corvane::ui {

QWidget* createControl(QWidget* parent, ControlKind kind, const QString& text, DWORD style, int id);

} // namespace corvane::ui
