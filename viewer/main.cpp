// Lorrim, the inkmark viewer.
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/ui/device_wait_pump.h"
#include "corvane/viewer/viewer_app.h"

int main(int argc, char** argv) {
    InstallEngineUiDialogs();
    InstallDeviceWaitPump();
    CViewerApp app;
    // The whole line names the file.
    app.SetCommandLine(argc, argv);
    return app.Run();
}
