/*
 * Lets a test pose as the owner of a rich edit whose content is a fixed RTF block. A caller sends
 * the window EM_GETOLEINTERFACE, receives the OLE side and calls GetClipboardData on it for a data
 * object holding the block.
 */
#include "corvane/testing/rich_edit_window.h"

#include "corvane/com/object.h"
#include "corvane/testing/block_data_object.h"

namespace corvane::testing {
namespace {

class RtfRichEdit : public ComObject<IRichEditOle> {
public:
    // The request list stays the test's own and must outlive this object.
    RtfRichEdit(std::string rtf, std::vector<ClipboardRequest>& requests)
        : rtf_(std::move(rtf)), requests_(requests) {}

    HRESULT GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
    HRESULT InsertObject(REOBJECT*) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(CHARRANGE* range, DWORD operation, IDataObject** data) override {
        if (!range || !data)
            return E_INVALIDARG;
        // The range and operation are only recorded: whatever range is asked for, the data object
        // holds the whole block.
        requests_.push_back({range->cpMin, range->cpMax, operation});
        *data = MakeBlockDataObject(CLIPFORMAT(RegisterClipboardFormatA("Rich Text Format")),
                                    std::vector<BYTE>(rtf_.begin(), rtf_.end()))
                    .detach();
        return S_OK;
    }
    HRESULT SetHostNames(LPCSTR, LPCSTR) override { return S_OK; }

private:
    std::string rtf_;
    std::vector<ClipboardRequest>& requests_;
};

} // namespace

RichEditWindow::RichEditWindow(IRichEditOle* richEdit) : richEdit_(richEdit) {}

LRESULT RichEditWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == EM_GETOLEINTERFACE) {
        // `lParam` is the address of the caller's pointer. A window made with a null OLE side
        // answers FALSE.
        richEdit_.copyTo(reinterpret_cast<IRichEditOle**>(lParam));
        return richEdit_ ? TRUE : FALSE;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

ComPtr<IRichEditOle> MakeRtfRichEdit(std::string rtf, std::vector<ClipboardRequest>& requests) {
    ComPtr<IRichEditOle> made;
    makeObject<IRichEditOle, RtfRichEdit>(made, std::move(rtf), requests);
    return made;
}

} // namespace corvane::testing
