// corvane-shell-host FILE...: the properties of the files as a shell shows them, with every page that the
// handlers registered for inkmark files add.
#include "corvane/com/runtime.h"
#include "corvane/testing/shell_host.h"
#include "corvane/ui/app.h"

#include <cstdio>

namespace {

class ShellHostApp : public CWinApp {
public:
    ShellHostApp(int argc, char** argv) : CWinApp("corvane-shell-host"), files_(argv + 1, argv + argc) {}

    BOOL InitInstance() override {
        CoInitialize(nullptr);
        {
            corvane::testing::ShellHost host;
            host.Open(files_);
            if (host.PageCount() > 0) {
                host.ShowSheet("Properties");
                status_ = 0;
            } else {
                std::fprintf(stderr, "corvane-shell-host: no page for these files\n");
            }
            host.PollUnload();
        }
        CoUninitialize();
        return FALSE;
    }
    int ExitInstance() override { return status_; }

private:
    std::vector<std::string> files_;
    int status_ = 1;
};

} // namespace

int main(int argc, char** argv) {
    ShellHostApp app(argc, argv);
    return app.Run();
}
