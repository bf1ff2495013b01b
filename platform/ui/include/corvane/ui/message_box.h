// Message boxes. Every one goes through the modal runner: a program shows it, a test's script answers it.
#pragma once

#include "corvane/base/types.h"
#include "corvane/ui/window_constants.h"

#include <string>

class CWnd;

// The caption of message boxes that name none: the program's name.
const char* AfxGetAppName();
void AfxSetAppName(const char* name);

int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The text is string `promptId` of the program's string table.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = UINT(-1));

namespace corvane::ui {
int ShowMessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT type, UINT helpId);
}
