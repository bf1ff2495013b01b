// The modal runner of a program: real Qt dialogs.
#include "corvane/base/files.h"
#include "corvane/base/process_slots.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/geometry.h"
#include "corvane/ui/modal_runner.h"
#include "corvane/ui/window_constants.h"
#include "file_chooser.h"
#include "font_conversion.h"
#include "qt_bridge.h"
#include "window_activation.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

namespace corvane::ui {

namespace {

// Dialogs need a top-level parent, so a control stands for the window it sits in. Without an owner
// widget the active window serves, and the result is null when there is none.
QWidget* ownerWidget(CWnd* owner) {
    QWidget* widget = owner ? owner->GetSafeWidget() : nullptr;
    return widget ? widget->window() : QApplication::activeWindow();
}

struct ButtonSet {
    UINT type;
    std::initializer_list<std::pair<QMessageBox::StandardButton, int>> buttons;
};

// The order within a set counts, because the default button is picked by position. The first set
// also serves for a type that matches no entry.
const ButtonSet kButtonSets[] = {
    {MB_OK, {{QMessageBox::Ok, IDOK}}},
    {MB_OKCANCEL, {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}},
    {MB_ABORTRETRYIGNORE,
     {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}},
    {MB_YESNOCANCEL, {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}},
    {MB_YESNO, {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}},
    {MB_RETRYCANCEL, {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}},
};

// Serves each request with a Qt dialog that runs its own event loop, so a call returns only when
// the dialog is closed. The choosers report acceptance as true and write their results into the
// request only then; a cancelled one leaves the request as it came.
class QtModalRunner : public ModalRunner {
public:
    INT_PTR RunDialog(CDialog& dialog) override {
        if (!dialog.CreateModalWindow())
            return -1;
        // A dialog can end while its window is being created. Running exec after that would wait
        // for an end that has already happened.
        if (!dialog.IsEnded()) {
            dialog.ShowModalWindow();
            dialog.GetDialogWidget()->exec();
        }
        // The result is read before the window is destroyed. A dialog closed without being ended
        // counts as cancelled.
        const INT_PTR result = dialog.IsEnded() ? dialog.GetModalResult() : IDCANCEL;
        dialog.DestroyWindow();
        return result;
    }

    int ShowMessageBox(const MessageBoxRequest& request) override {
        EnsureApplication();
        QMessageBox box(ownerWidget(request.owner));
        const ModalActivation activation(&box);
        box.setWindowTitle(toQt(request.caption));
        box.setText(toQt(request.text));
        // The type packs button set, icon, default button and window flags into one number, so
        // each is masked out before it is compared.
        switch (request.type & MB_ICONMASK) {
        case MB_ICONSTOP:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        if (request.type & (MB_SYSTEMMODAL | MB_TOPMOST))
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        const ButtonSet* set = &kButtonSets[0];
        for (const ButtonSet& candidate : kButtonSets)
            if (candidate.type == (request.type & MB_TYPEMASK))
                set = &candidate;
        int index = 0;
        // The default button sits in bits 8 and up, so MB_DEFBUTTON2, 0x100, gives index 1: with
        // MB_YESNO that is No. An index past the end of the set matches nothing and leaves the
        // choice to Qt.
        const int defaultIndex = int((request.type & MB_DEFMASK) >> 8);
        for (const auto& [button, id] : set->buttons) {
            QPushButton* made = box.addButton(button);
            // A button says what it does by its text alone, whatever pictures the desktop's style offers.
            made->setIcon(QIcon());
            if (index++ == defaultIndex)
                box.setDefaultButton(made);
        }
        box.exec();
        // Turns the clicked Qt button back into its Windows id by way of the same set that made
        // the buttons.
        for (const auto& [button, id] : set->buttons)
            if (box.standardButton(box.clickedButton()) == button)
                return id;
        // Reached when no button of the set was clicked. A box with a single button then answers
        // IDOK, and the others IDCANCEL, even where the set has no Cancel.
        return set->buttons.size() == 1 ? IDOK : IDCANCEL;
    }

    bool ChooseFile(FileRequest& request) override {
        EnsureApplication();
        FileChooser chooser(ownerWidget(request.owner), request);
        const ModalActivation activation(&chooser);
        if (chooser.exec() != QDialog::Accepted)
            return false;
        request.filterIndex = chooser.FilterIndex();
        // The file system's own bytes for the name, whatever they are.
        request.chosenPath = corvane::ansiPath(chooser.ChosenPath().toStdString());
        return true;
    }

    bool ChooseFont(FontRequest& request) override {
        EnsureApplication();
        // The chooser opens on the font's own style, and OK without a change leaves the font as it was
        // (a size it shows in whole points would otherwise come back a pixel off).
        QFontDialog dialog(withStyleName(toQFont(request.font)), ownerWidget(request.owner));
        // Taken before exec, as the dialog may already show the font differently from the request.
        // Comparing with this reading detects only what the user changed.
        const QFont shown = dialog.currentFont();
        const ModalActivation activation(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (dialog.selectedFont() != shown)
            mergeChosenFont(request.font, dialog.selectedFont());
        return true;
    }

    bool ChooseColor(ColorRequest& request) override {
        EnsureApplication();
        // A COLORREF holds red in its lowest byte, unlike Qt's packed colours, so the channels are
        // taken out one by one here and put back with RGB below.
        const QColor initial(GetRValue(request.color), GetGValue(request.color), GetBValue(request.color));
        QColorDialog dialog(initial, ownerWidget(request.owner));
        const ModalActivation activation(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QColor chosen = dialog.selectedColor();
        request.color = RGB(BYTE(chosen.red()), BYTE(chosen.green()), BYTE(chosen.blue()));
        return true;
    }

    bool PrintSetup(PrintSetupRequest& request) override {
        EnsureApplication();
        QPrinter printer;
        // An empty name leaves QPrinter on the default printer it was constructed with.
        if (!request.printer.empty())
            printer.setPrinterName(toQt(request.printer));
        printer.setPageOrientation(request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QPageSetupDialog dialog(&printer, ownerWidget(request.owner));
        const ModalActivation activation(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        request.printer = fromQt(printer.printerName());
        // The page setup dialog works on the printer object itself, so the accepted values are
        // read from there and not from the dialog.
        request.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        return true;
    }

    UINT TrackMenu(const MenuRequest& request) override {
        EnsureApplication();
        QMenu menu(ownerWidget(request.owner));
        for (const MenuItem& item : request.items) {
            // Empty text with id 0 is how a separator arrives in the item list. An item that has
            // text or an id becomes an action.
            if (item.text.empty() && item.id == 0) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(toQt(item.text));
            // The action carries its id, so the handler below needs no map from actions to
            // commands.
            action->setData(item.id);
        }
        // Stays 0 when the menu is dismissed, so an item whose id is 0 cannot be told from no
        // choice.
        UINT chosen = 0;
        // The capture by reference holds because the signal comes while exec runs, before chosen
        // goes out of scope.
        QObject::connect(&menu, &QMenu::triggered,
                         [&chosen](QAction* action) { chosen = action->data().toUInt(); });
        menu.exec(QPoint(request.point.x, request.point.y));
        return chosen;
    }

    bool PrintView(PrintRequest& request) override {
        EnsureApplication();
        QPrinter printer(QPrinter::HighResolution);
        if (!request.printer.empty())
            printer.setPrinterName(toQt(request.printer));
        switch (request.kind) {
        case PrintRequest::Kind::Direct:
            // No dialog is needed, so the request is accepted with its printer unchanged.
            return true;
        case PrintRequest::Kind::Preview: {
            QPrintPreviewDialog preview(&printer, ownerWidget(request.owner));
            const ModalActivation activation(&preview);
            // The preview emits this whenever it needs its pages again, for instance after a
            // change of orientation, so render may run several times and has to draw everything
            // each time.
            QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                             [&request](QPrinter* pages) { request.render(*pages); });
            preview.exec();
            // The pages were drawn for the preview, and the result is false as after a cancelled
            // dialog; printer and output file stay as they were.
            return false;
        }
        case PrintRequest::Kind::Dialog:
            break;
        }
        QPrintDialog dialog(&printer, ownerWidget(request.owner));
        const ModalActivation activation(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The output file name is empty unless the user chose to print to a file.
        request.printer = fromQt(printer.printerName());
        request.outputFile = fromQt(printer.outputFileName());
        return true;
    }
};

// The installed runner, shared with every other copy of this layer in the process.
void*& installed() {
    // The slot is looked up once and bound by reference, so later reads and assignments go
    // straight to the shared pointer.
    static void*& slot = corvane::processSlot("ui.modal-runner");
    return slot;
}

} // namespace

ModalRunner& CurrentModalRunner() {
    static QtModalRunner qtRunner;
    // A null slot means nobody has set a runner, and the Qt one serves. The slot is filled from a
    // ModalRunner pointer, so the cast back from void must name that same type.
    void* runner = installed();
    return runner ? *static_cast<ModalRunner*>(runner) : qtRunner;
}

ModalRunner* SetModalRunner(ModalRunner* runner) {
    // Hands back the runner it replaces so that the caller can restore it later. That is null when
    // the Qt runner was in use, and passing null brings it back. The runner is not owned here and
    // has to outlive its time in the slot.
    return static_cast<ModalRunner*>(std::exchange(installed(), runner));
}

} // namespace corvane::ui
