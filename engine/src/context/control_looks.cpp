// The engine's painting of single controls: warning texts and grey read-only edits.
#include "corvane/engine/messages.h"
#include "corvane/ui/control_colors.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/stock_icons.h"

namespace {
// The light grey behind read-only edits: 192 of 255 in each channel.
constexpr COLORREF kReadOnlyGrey = RGB(0xC0, 0xC0, 0xC0);
} // namespace

// A control without text is left wholly alone, with neither the colour nor the icon, so the text
// has to be set before this is called.
void ShowWarningText(CWnd* control, COLORREF colour) {
    if (!control)
        return;
    // This is a copy of the text, so it can be handed back to the same control below while the
    // control replaces its own.
    const std::string text = control->GetWindowTextString();
    if (text.empty())
        return;
    SetControlTextColor(control, colour);
    control->SetWindowText(text.c_str());
    SetIconById(control, IDI_EXCLAMATION);
}

void GreyReadOnlyEdit(CWnd* edit) {
    // The cast gives null both for a null window and for one that is not an edit, so the one test
    // below covers both, and an editable edit too.
    auto* control = dynamic_cast<CEdit*>(edit);
    if (!control || !control->IsReadOnly())
        return;
    SetControlBackground(control, kReadOnlyGrey);
    // The null rectangle and region mean the whole client area. Erasing repaints the background in
    // the new colour, and RDW_UPDATENOW does it before this call returns instead of at a later
    // paint message.
    control->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
