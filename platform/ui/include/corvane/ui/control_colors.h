// Colours of a control's text and background, as a dialog's control-colour handling sets them. A control
// keeps its colours until they are set again.
#pragma once

#include "corvane/ui/geometry.h"

class CWnd;

void SetControlTextColor(CWnd* control, COLORREF color);
void SetControlBackground(CWnd* control, COLORREF color);
// What the control is drawn with now (its own colours or those it inherits).
COLORREF GetControlTextColor(const CWnd* control);
COLORREF GetControlBackground(const CWnd* control);
