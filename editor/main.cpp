// CorvaEd, the inkmark editor.
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/ui/device_wait_pump.h"
#include "frame/editor_app.h"
#include "frame/editor_resources.h"

int main(int argc, char** argv) {
    RegisterEditorResources();
    InstallEngineUiDialogs();
    InstallDeviceWaitPump();
    CEditorApp app;
    // No windowing option is read from the arguments.
    app.SetCommandLine(argc, argv);
    return app.Run();
}
