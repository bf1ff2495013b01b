// The Qt dialog behind a CDialog: closing and the Enter and Escape keys become the dialog's commands.
#pragma once

#include "corvane/ui/dialog_template.h"

#include <QDialog>

namespace corvane::ui {

class DialogWindow : public QDialog {
public:
    explicit DialogWindow(QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Pixels of one horizontal and one vertical dialog unit, times four and eight (the dialog base units).
QSize dialogBaseUnits();

// Makes the controls of `dialogTemplate` in `window`, sized in dialog units; returns the default button's id.
UINT buildTemplateControls(QWidget* window, const DialogTemplate& dialogTemplate);

} // namespace corvane::ui
