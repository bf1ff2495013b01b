// CorvaEd, the inkmark editor.
#include "corvane/editor/editor_app.h"
#include "corvane/editor/editor_resources.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/ui/device_wait_pump.h"

#include <string>

int main(int argc, char** argv) {
    RegisterEditorResources();
    InstallEngineUiDialogs();
    InstallDeviceWaitPump();
    CEditorApp app;
    // The arguments joined by single blanks, each as it was given; no windowing option is read from them.
    for (int i = 1; i < argc; ++i)
        app.m_lpCmdLine += (i > 1 ? " " : "") + std::string(argv[i]);
    return app.Run();
}
