// Start-up of the embedding server.
#include "vexel_srv_app.h"

#include "about_dlg.h"
#include "corvane/com/runtime.h"
#include "corvane/ole/server_doc.h"
#include "corvane/ui/doc_template.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/window_constants.h"
#include "server_frames.h"
#include "server_resources.h"
#include "vexel_srv_doc.h"
#include "vexel_srv_view.h"

CVexelSrvApp::CVexelSrvApp() : CWinApp("CorvaSRV") {
    MapCommand(ID_APP_ABOUT, &CVexelSrvApp::OnAppAbout);
    MapCommand(ID_FILE_NEW, &CWinApp::OnFileNew);
    MapCommand(ID_FILE_OPEN, &CWinApp::OnFileOpen);
}

// The menus' About shows the same dialog as the inkmark's About verb, owned by no window.
void CVexelSrvApp::OnAppAbout() {
    CVexelAboutDlg about;
    about.DoModal();
}

BOOL CVexelSrvApp::InitInstance() {
    if (FAILED(CoInitialize(nullptr))) {
        AfxMessageBox(IDP_OLE_INIT_FAILED, MB_ICONHAND | MB_SYSTEMMODAL);
        return FALSE;
    }
    SetRegistryKey("Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);

    auto* docTemplate = new CSingleDocTemplate(
        IDR_MAINFRAME, [] { return new CVexelSrvDoc; }, [] { return new CMainFrame; },
        [] { return new CVexelSrvView; });
    docTemplate->SetServerInfo(IDR_SRVR_EMBEDDED, IDR_SRVR_INPLACE, [] { return new CInPlaceFrame; });
    AddDocTemplate(docTemplate);
    // Each object a container makes gets a process of its own.
    m_server.ConnectTemplate(CLSID_VexelSrvDoc, docTemplate, TRUE);

    CCommandLineInfo commandLine;
    commandLine.ParseArguments(m_arguments);
    if (commandLine.m_bRunEmbedded || commandLine.m_bRunAutomated) {
        m_bServing = m_server.RegisterAll();
        return m_bServing;
    }
    // Started by hand or by the registration program: the registration is written (even before it is
    // removed) and the program ends without a window. Such a run opens no file, so it leaves no recent-file
    // list behind either (nothing would ever remove it).
    m_pRecentFileList.reset();
    m_server.UpdateRegistry(OAT_INPLACE_SERVER);
    if (commandLine.m_nShellCommand == CCommandLineInfo::AppUnregister) {
        m_server.UnregisterShellFileTypes();
        m_server.Unregister();
    }
    return FALSE;
}

void CVexelSrvApp::RunWithoutMainWindow() {
    if (!m_bServing)
        return;
    AfxOleRunServer();
    m_server.Revoke();
}
