// The help hook. No help content ships: a help request (a topic, a control's popup, the contents) is
// recorded so that the program's choice of topic can be checked, and nothing opens.
#pragma once

#include "corvane/base/types.h"

#include <vector>

class QWidget;

namespace corvane::ui {

struct HelpRequest {
    UINT command;   // HELP_CONTEXT, HELP_CONTEXTPOPUP, HELP_FINDER, ...
    DWORD_PTR data; // the topic or popup context id
};

// A context-help click on `control` (or F1 with it focused): WM_HELP for it goes to the window that holds
// it, then up the parents until one handles it.
void SendContextHelp(QWidget* control);

void RecordHelpRequest(UINT command, DWORD_PTR data);
const std::vector<HelpRequest>& HelpRequests();
void ClearHelpRequests();

} // namespace corvane::ui
