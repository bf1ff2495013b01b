// Lorrim: shows the property sheet of the one inkmark file its command line names, then ends. It opens no
// main window and keeps no settings.
#pragma once

#include "corvane/ui/app.h"

#include <string_view>

class CViewerApp : public CWinApp {
public:
    CViewerApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
};

// Whether the whole command line names an inkmark file: at least five characters whose last four are
// ".dmk" in any case. Blanks and quotes are characters like any other.
bool NamesInkmarkFile(std::string_view commandLine);
