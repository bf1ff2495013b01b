// The tool's modal runner: no display. A file chooser takes the next path queued for it (none queued: the
// user cancelled), the definitions sheet is filled by the command's script, and every message box is
// printed (information on stdout, anything else on stderr) and answered with its default button.
#pragma once

#include "corvane/engine/engine_dialogs.h"
#include "corvane/testing/definitions_stand_in.h"
#include "corvane/ui/modal_runner.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace corvane::inkmark {

class HeadlessRunner : public corvane::ui::ModalRunner {
public:
    HeadlessRunner();
    ~HeadlessRunner() override;
    HeadlessRunner(const HeadlessRunner&) = delete;
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    void QueueFile(const std::string& path) { files_.push_back(path); }
    std::function<void(corvane::testing::DefinitionsStandIn&)> definitions;

    INT_PTR RunDialog(CDialog& dialog) override;
    int ShowMessageBox(const corvane::ui::MessageBoxRequest& request) override;
    bool ChooseFile(corvane::ui::FileRequest& request) override;
    bool ChooseFont(corvane::ui::FontRequest&) override { return false; }
    bool ChooseColor(corvane::ui::ColorRequest&) override { return false; }

private:
    std::deque<std::string> files_;
    corvane::ui::ModalRunner* previous_;
};

// The engine's dialogs without a display: the certificate sheet answers what the command set (nothing:
// cancelled), the definitions sheet is the stand-in the runner's script fills, and the certificate-state
// dialog grants no trust, since nobody is there to grant it.
class HeadlessDialogs : public CEngineDialogs {
public:
    HeadlessDialogs();
    ~HeadlessDialogs() override;
    HeadlessDialogs(const HeadlessDialogs&) = delete;
    HeadlessDialogs& operator=(const HeadlessDialogs&) = delete;

    int RunCertificateState(CWnd* parent, int state, ICertificate* certificate) override;
    CertSheetResult RunCertSheet(const CertSheetSetup& setup) override;
    std::unique_ptr<IDefinitions> NewDefinitions(UINT captionId, CWnd* parent, UINT firstPage) override;

    std::function<CertSheetResult(const CertSheetSetup&)> certificateSheet;

private:
    CEngineDialogs* previous_;
};

// A message in the engine's ANSI text, as UTF-8 on stderr.
void PrintError(const std::string& ansi);

} // namespace corvane::inkmark
