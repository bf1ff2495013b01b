/*
 * Shows the devices in a modal dialog and gives back the index of the chosen one. The index is the
 * only link between list and devices: rows are added in the order of `devices`, so the list must
 * stay unsorted and the vector unchanged while the dialog runs.
 */
#include "source_chooser.h"

#include "corvane/devices/twain_source_manager.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/dialog.h"

namespace corvane::twain {

namespace {

const DialogTemplate kChooserTemplate{
    kSelectSourceDialogId,
    "Select Source",
    200,
    110,
    {{-1, ControlKind::Static, "Sources:", 7, 7, 120, 8},
     {kSourceListId, ControlKind::ListBox, "", 7, 18, 130, 85, WS_TABSTOP},
     {IDOK, ControlKind::DefPushButton, "Select", 143, 18, 50, 14, WS_TABSTOP},
     {IDCANCEL, ControlKind::PushButton, "Cancel", 143, 36, 50, 14, WS_TABSTOP}}};

class SourceChooser : public CDialog {
public:
    SourceChooser(const std::vector<DeviceEntry>& devices, size_t current)
        : CDialog(kChooserTemplate), m_devices(devices), m_choice(current) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* list = static_cast<CListBox*>(GetDlgItem(kSourceListId));
        for (const DeviceEntry& device : m_devices)
            list->AddString((device.vendor + " " + device.model + " (" + device.name + ")").c_str());
        list->SetCurSel(int(m_choice));
        return TRUE;
    }
    void OnOK() override {
        const int selected = static_cast<CListBox*>(GetDlgItem(kSourceListId))->GetCurSel();
        // With no row selected the dialog stays open, so an accepted choice is always a real row.
        if (selected == LB_ERR)
            return;
        m_choice = size_t(selected);
        CDialog::OnOK();
    }
    size_t Choice() const { return m_choice; }

private:
    // Held by reference, so the caller's vector must outlive the dialog.
    const std::vector<DeviceEntry>& m_devices;
    size_t m_choice;
};

} // namespace

std::optional<size_t> ChooseSource(const std::vector<DeviceEntry>& devices, size_t current) {
    SourceChooser chooser(devices, current);
    // Cancelling gives nothing rather than `current`, so the caller can tell it from confirming
    // the same source.
    if (chooser.DoModal() != IDOK)
        return std::nullopt;
    return chooser.Choice();
}

} // namespace corvane::twain
