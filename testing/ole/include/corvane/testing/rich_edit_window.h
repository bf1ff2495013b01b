// A rich edit as a host keeps one: a window of a chosen class that hands out its OLE side for
// EM_GETOLEINTERFACE, and an OLE side that gives its text as Rich Text Format and records each request.
#pragma once

#include "corvane/ole/rich_edit_ole.h"
#include "corvane/ui/wnd.h"

#include <string>
#include <vector>

namespace corvane::testing {

// A window answering EM_GETOLEINTERFACE with `richEdit` (a new reference the asker releases).
class RichEditWindow : public CWnd {
public:
    explicit RichEditWindow(IRichEditOle* richEdit);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    ComPtr<IRichEditOle> richEdit_;
};

// What GetClipboardData was asked for.
struct ClipboardRequest {
    LONG first;
    LONG last;
    DWORD operation;
};

// An OLE side whose text is the Rich Text Format block `rtf`.
ComPtr<IRichEditOle> MakeRtfRichEdit(std::string rtf, std::vector<ClipboardRequest>& requests);

} // namespace corvane::testing
