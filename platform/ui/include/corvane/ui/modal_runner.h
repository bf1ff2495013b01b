// The one modal runner. Every modal dialog, property sheet, message box, chooser and popup menu asks it: in
// a program it shows Qt dialogs and menus; a test installs a runner that follows a script instead. The
// runner is one per process: a shared object that carries its own copy of this layer asks the same one.
#pragma once

#include "corvane/base/types.h"
#include "corvane/ui/geometry.h"
#include "corvane/ui/logfont.h"
#include "corvane/ui/menu.h"

#include <functional>
#include <string>
#include <vector>

class CDialog;
class CWnd;

class QPrinter;

namespace corvane::ui {

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    UINT type; // buttons, icon, default button, modality (MB_...)
    UINT helpId;
    CWnd* owner;
};

struct FileRequest {
    bool open;
    std::string title;
    std::string filter; // "Text (*.txt)|*.txt|All (*.*)|*.*||"
    int filterIndex;    // 1-based
    std::string defaultExt;
    std::string initialPath;
    DWORD flags;            // OFN_...
    std::string chosenPath; // out: the file the user picked
    CWnd* owner;
    UINT helpId = 0; // the help topic of the chooser's Help button; 0: no Help button
};

struct FontRequest {
    LOGFONT font; // in and out
    COLORREF color;
    DWORD flags; // CF_...
    CWnd* owner;
};

struct ColorRequest {
    COLORREF color; // in and out
    DWORD flags;
    CWnd* owner;
};

struct PrintSetupRequest {
    std::string printer; // in and out: the printer chosen, empty for the system's default one
    bool landscape;      // in and out
    CWnd* owner;
};

struct MenuRequest {
    std::vector<MenuItem> items; // commands and separators, in order
    POINT point;                 // where the menu opens, in screen coordinates
    UINT flags;                  // TPM_...
    CWnd* owner;
};

// Printing a view: the Print dialog, printing at once on the printer chosen before, or a preview.
struct PrintRequest {
    enum class Kind { Dialog, Direct, Preview };
    Kind kind;
    std::string printer;    // in and out: the printer, empty for the system's default one
    std::string outputFile; // out: a PDF file to print into instead of the printer
    CWnd* owner;
    // Draws the pages; a preview calls it itself.
    std::function<void(QPrinter&)> render;
};

class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Runs `dialog` modally (its window is built and initialised by CDialog::CreateModalWindow) and returns
    // the value its EndDialog gave.
    virtual INT_PTR RunDialog(CDialog& dialog) = 0;
    virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
    // One pick of a file; the caller applies the default extension, overwrite prompt and its own checks.
    virtual bool ChooseFile(FileRequest& request) = 0;
    virtual bool ChooseFont(FontRequest& request) = 0;
    virtual bool ChooseColor(ColorRequest& request) = 0;
    // Print Setup; true with the request changed when the user chose OK. A runner without printers answers
    // as cancelled.
    virtual bool PrintSetup(PrintSetupRequest&) { return false; }
    // Tracks a popup menu; the command chosen, or 0 when the menu was left without one (a runner that shows
    // no menus leaves every menu so).
    virtual UINT TrackMenu(const MenuRequest&) { return 0; }
    // True when the caller is to print the pages with the request's choices; a preview shows them itself
    // and answers false. A runner without printers answers false.
    virtual bool PrintView(PrintRequest&) { return false; }
};

ModalRunner& CurrentModalRunner();
// Installs `runner` (nullptr: the Qt runner again); returns the one it replaces.
ModalRunner* SetModalRunner(ModalRunner* runner);

} // namespace corvane::ui
