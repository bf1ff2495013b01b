// The viewer's start: the command line checked, the inkmark opened and its sheet run, its error shown.
#include "corvane/viewer/viewer_app.h"

#include "corvane/com/runtime.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/ui/wnd.h"

#include <strings.h>

CViewerApp::CViewerApp() : CWinApp("Lorrim") {}

bool NamesInkmarkFile(std::string_view commandLine) {
    constexpr std::string_view kExtension = ".dmk";
    return commandLine.size() >= 5 && strncasecmp(commandLine.data() + commandLine.size() - kExtension.size(),
                                                  kExtension.data(), kExtension.size()) == 0;
}

BOOL CViewerApp::InitInstance() {
    if (!NamesInkmarkFile(m_lpCmdLine))
        return FALSE;
    CoInitialize(nullptr);
    {
        CCryptData inkmark;
        // The private key and the bindings stay in the file: viewing needs neither.
        if (inkmark.Open(m_lpCmdLine.c_str(), TRUE, nullptr))
            inkmark.EditProperties(1, {}, nullptr, CWnd::GetActiveWindow());
        if (inkmark.GetLastError() != 0)
            inkmark.ShowLastError(nullptr);
    }
    // No main window: the program ends here.
    return TRUE;
}

int CViewerApp::ExitInstance() {
    CoUninitialize();
    return CWinApp::ExitInstance();
}
