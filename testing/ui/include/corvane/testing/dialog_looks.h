// What every dialog a test shows must look like, checked by the scripted runner when the dialog is shown
// and again when its script has run: every icon it names, in an icon static, as a window icon or in a
// sheet's tab, has its picture.
#pragma once

#include <string>

class CDialog;

namespace corvane::testing {

// Adds a test failure naming `shown` and the icon id for each icon without a picture.
void ExpectIconsDrawn(CDialog& dialog, const std::string& shown);
// Adds a test failure for each pair of overlapping controls (a group box and what it frames excepted), each
// text wider or taller than its control as drawn and each label that shows its '&'.
void ExpectLaidOut(CDialog& dialog, const std::string& shown);

} // namespace corvane::testing
