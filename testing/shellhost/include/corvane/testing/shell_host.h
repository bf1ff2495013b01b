// A shell's side of property-sheet extensions, as far as a test needs it: the handlers registered for a
// file class, each loaded from its in-process server module, told the selected files as CF_HDROP, asked
// for its pages, and the pages shown in a sheet through the modal runner; afterwards the modules are polled
// with DllCanUnloadNow and unloaded once they agree.
#pragma once

#include "corvane/base/module.h"
#include "corvane/com/unknown.h"
#include "corvane/ole/prop_sheet_page.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

// A CF_HDROP block naming `files` (file-system paths) as a desktop hands them over: wide names.
std::vector<BYTE> DropFilesBlock(const std::vector<std::string>& files);

class ShellHost {
public:
    explicit ShellHost(std::string fileClass = "Ambrel.1");
    ~ShellHost();
    ShellHost(const ShellHost&) = delete;
    ShellHost& operator=(const ShellHost&) = delete;

    struct Handler {
        std::string modulePath;
        HMODULE module = nullptr;
        HRESULT initialized = E_FAIL;
        int pagesAdded = 0;
    };

    // Loads every handler of the file class and asks it for its pages over `files`; each handler's
    // object is released as soon as it has added its pages (its pages keep it as long as they need it).
    const std::vector<Handler>& Open(const std::vector<std::string>& files);
    int PageCount() const { return int(pages_.size()); }

    // Shows the pages in one sheet through the modal runner, then destroys them; the sheet's result.
    INT_PTR ShowSheet(const std::string& caption);

    // DllCanUnloadNow of each loaded handler module, unloading those that answer S_OK; the number unloaded.
    int PollUnload();
    const std::vector<Handler>& Handlers() const { return handlers_; }

private:
    static BOOL AddPage(HPROPSHEETPAGE page, LPARAM host);

    std::string fileClass_;
    std::vector<Handler> handlers_;
    std::vector<HPROPSHEETPAGE> pages_;
};

} // namespace corvane::testing
