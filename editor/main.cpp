// CorvaEd, the inkmark editor.
#include "corvane/editor/editor_app.h"
#include "corvane/editor/editor_resources.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/ui/device_wait_pump.h"

int main(int argc, char** argv) {
    RegisterEditorResources();
    InstallEngineUiDialogs();
    InstallDeviceWaitPump();
    CEditorApp app;
    // No windowing option is read from the arguments.
    app.SetCommandLine(argc, argv);
    return app.Run();
}
