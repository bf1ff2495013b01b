// Lorrim, the inkmark viewer.
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/ui/device_wait_pump.h"
#include "corvane/viewer/viewer_app.h"

#include <string>

int main(int argc, char** argv) {
    InstallEngineUiDialogs();
    InstallDeviceWaitPump();
    CViewerApp app;
    // The arguments joined by single blanks: the whole line names the file.
    for (int i = 1; i < argc; ++i)
        app.m_lpCmdLine += (i > 1 ? " " : "") + std::string(argv[i]);
    return app.Run();
}
