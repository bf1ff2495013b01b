// CorvaSRV, the embedding server.
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/ui/device_wait_pump.h"
#include "server_resources.h"
#include "vexel_srv_app.h"

int main(int argc, char** argv) {
    RegisterServerResources();
    InstallEngineUiDialogs();
    InstallDeviceWaitPump();
    CVexelSrvApp app;
    for (int i = 1; i < argc; ++i) {
        app.m_lpCmdLine += (i > 1 ? " " : "") + std::string(argv[i]);
        app.m_arguments.emplace_back(argv[i]);
    }
    CCommandLineInfo commandLine;
    commandLine.ParseArguments(app.m_arguments);
    if (!commandLine.m_bRunEmbedded && !commandLine.m_bRunAutomated) {
        // Registering or unregistering shows nothing, so it needs no window system: the installer may run
        // it where no display is open.
        app.InitInstance();
        return app.ExitInstance();
    }
    return app.Run();
}
