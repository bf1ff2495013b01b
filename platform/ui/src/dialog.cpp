/*
 * Runs template-based dialogs on Qt widgets. Create and CreateModalWindow both go through
 * BuildAndInitialise, which makes the window, fills it from the template and then calls OnCreate
 * and OnInitDialog; ShowModalWindow displays it afterwards. UpdateData moves values between
 * controls and members, and OnOK ends the dialog only when that succeeds. EndDialog records the
 * result and hides the window, and may run before the window was ever shown.
 */
#include "corvane/ui/dialog.h"

#include "control_factory.h"
#include "corvane/ui/app.h"
#include "corvane/ui/data_exchange.h"
#include "corvane/ui/gdi.h"
#include "corvane/ui/modal_runner.h"
#include "dialog_window.h"
#include "qt_bridge.h"
#include "window_activation.h"
#include "window_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <algorithm>

using namespace corvane::ui;

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
    return CurrentModalRunner().RunDialog(*this);
}

QDialog* CDialog::GetDialogWidget() const {
    return qobject_cast<QDialog*>(GetSafeWidget());
}

// Four horizontal or eight vertical dialog units make one base unit. With a base of 7 by 16
// pixels, a left of 10 becomes 10 * 7 / 4 = 17, as integer division drops the fraction.
void CDialog::MapDialogRect(LPRECT rect) const {
    EnsureApplication();
    const QSize base = dialogBaseUnits();
    rect->left = rect->left * base.width() / 4;
    rect->right = rect->right * base.width() / 4;
    rect->top = rect->top * base.height() / 8;
    rect->bottom = rect->bottom * base.height() / 8;
}

namespace corvane::ui {

namespace {

// Whether a label's text marks a letter ('&' before it; "&&" is a plain ampersand).
bool hasMnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return true;
        // Skips the second half of a "&&" pair, so "R&&D" has no letter while "A&&&B" still marks
        // B.
        ++i;
    }
    return false;
}

// Controls that never take the focus, so a label's letter passes over them.
bool takesFocus(ControlKind kind) {
    return kind != ControlKind::Static && kind != ControlKind::Icon && kind != ControlKind::GroupBox &&
           kind != ControlKind::Custom;
}

// A drop-down list's template height includes its open list: the box itself is one line high, and the
// rest bounds how many rows the open list shows.
void fitComboBox(QComboBox* combo, QRect& place) {
    // With a template height of 200, a box line of 22 and rows of 18 pixels, (200 - 22) / 18 gives
    // 9 visible rows. At least one row is kept when the template height is no more than the box.
    const int line = combo->sizeHint().height();
    const int row = std::max(1, QFontMetrics(combo->font()).height() + 2);
    combo->setMaxVisibleItems(std::max(1, (place.height() - line) / row));
    place.setHeight(line);
}

// A multi-line edit shows whole lines, as the system's does: its text starts a pixel below its frame and
// it is cut to the lines that fit whole, so no line shows cut off at its bottom.
void fitMultiLineEdit(QPlainTextEdit* edit, QRect& place) {
    constexpr int kTextMargin = 1;
    edit->document()->setDocumentMargin(kTextMargin);
    const int frame = 2 * edit->frameWidth();
    const int line = std::max(1, edit->fontMetrics().lineSpacing());
    // For a height of 60, a frame of 2 and lines of 16 pixels, (60 - 2 - 1) / 16 gives 3 lines and
    // a final height of 2 + 1 + 48 = 51.
    const int lines = std::max(1, (place.height() - frame - kTextMargin) / line);
    place.setHeight(frame + kTextMargin + lines * line);
}

} // namespace

UINT buildTemplateControls(QWidget* window, const DialogTemplate& dialogTemplate) {
    const QSize base = dialogBaseUnits();
    const auto pixels = [&base](int x, int y) { return QPoint(x * base.width() / 4, y * base.height() / 8); };
    window->resize(QSize(pixels(dialogTemplate.cx, dialogTemplate.cy).x(),
                         pixels(dialogTemplate.cx, dialogTemplate.cy).y()));
    // IDOK stands unless the template has a default push button; with several, the last one wins.
    UINT defId = IDOK;
    QWidget* letterWaiting = nullptr; // a label or group box whose letter goes to the next control to focus
    for (const DialogItem& item : dialogTemplate.items) {
        QWidget* control;
        if (item.kind == ControlKind::Custom) {
            control = new WindowWidget(window);
            setWidgetId(control, item.id);
        } else
            control = createControl(window, item.kind, toQt(item.text), item.style, item.id);
        // Both corners are converted from dialog units rather than the size, so neighbours that
        // share an edge in the template still meet after rounding. QRect counts its bottom right
        // corner as inside, hence the one pixel taken off.
        QRect place(pixels(item.x, item.y), pixels(item.x + item.cx, item.y + item.cy) - QPoint(1, 1));
        if (auto* combo = qobject_cast<QComboBox*>(control))
            fitComboBox(combo, place);
        else if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
            fitMultiLineEdit(edit, place);
        control->setGeometry(place);
        if ((item.kind == ControlKind::Static || item.kind == ControlKind::GroupBox) &&
            hasMnemonic(item.text))
            letterWaiting = control;
        else if (letterWaiting && takesFocus(item.kind)) {
            // The letter is used up by the first control that can take the focus. Plain labels in
            // between leave it waiting, and a later label with its own letter replaces it.
            setLetterTarget(letterWaiting, control);
            letterWaiting = nullptr;
        }
        // A group box may come after the controls it surrounds, so it goes to the bottom of the
        // stacking order to keep from covering them.
        if (item.kind == ControlKind::GroupBox)
            control->lower();
        if (item.kind == ControlKind::DefPushButton)
            defId = UINT(item.id);
    }
    return defId;
}

} // namespace corvane::ui

// The default id comes from the template here, so a SetDefID call made before the window is built
// is overwritten.
void CDialog::BuildWindow(QWidget* window) {
    window->setWindowTitle(toQt(m_template.caption));
    m_defId = buildTemplateControls(window, m_template);
    applyExtendedStyle(window, m_template.exStyle);
    if (!(m_template.style & WS_CAPTION))
        window->setWindowFlag(Qt::FramelessWindowHint);
}

BOOL CDialog::BuildAndInitialise(CWnd* parent) {
    EnsureApplication();
    // Clears what an earlier run of the same object left behind; the result stays -1 until
    // EndDialog sets another.
    m_ended = false;
    m_result = -1;
    // An explicit parent wins over the one given to the constructor. The dialog is attached to
    // that parent's top-level window, even if the parent itself is a child control.
    QWidget* parentWidget =
        parent ? parent->GetSafeWidget() : (m_pParentWnd ? m_pParentWnd->GetSafeWidget() : nullptr);
    return InitialiseWindow(new DialogWindow(parentWidget ? parentWidget->window() : nullptr));
}

// The widget is attached before the controls are built, and the controls exist before OnCreate and
// OnInitDialog run, so both handlers can reach them. A -1 from OnCreate destroys the window and
// fails the whole creation.
BOOL CDialog::InitialiseWindow(QWidget* window) {
    SetWidget(window);
    BuildWindow(window);
    if (OnCreate() == -1) {
        DestroyWindow();
        return FALSE;
    }
    // FALSE from OnInitDialog means the dialog has placed the focus itself, so it is left alone.
    if (OnInitDialog())
        FocusFirstControl();
    return TRUE;
}

BOOL CDialog::CreateModalWindow() {
    // A modal dialog without a parent belongs to the main window, as it does on Windows, so it stays in
    // front of it and goes with it.
    CWnd* main = m_pParentWnd ? nullptr : AfxGetMainWnd();
    // The main window may be this very dialog, which cannot be its own parent. A null argument
    // makes BuildAndInitialise fall back to the constructor's parent.
    if (!BuildAndInitialise(main != this ? main : nullptr))
        return FALSE;
    GetDialogWidget()->setModal(true);
    return TRUE;
}

// Create uses this for modeless dialogs too; modality is set only in CreateModalWindow. If
// OnInitDialog already called EndDialog, the window is not shown at all.
void CDialog::ShowModalWindow() {
    QDialog* window = GetDialogWidget();
    if (!window || m_ended)
        return;
    // Remembers the control chosen during initialisation before showing and activating the window,
    // then gives the focus back to it.
    QWidget* focus = window->focusWidget();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

BOOL CDialog::Create(CWnd* parent) {
    if (!BuildAndInitialise(parent))
        return FALSE;
    ShowModalWindow();
    return TRUE;
}

void CDialog::FocusFirstControl() {
    QWidget* window = GetSafeWidget();
    // The window is usually not shown yet, so isVisible would be false for its children; isHidden
    // rejects just those hidden explicitly. Controls that take focus by click alone are passed
    // over.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isEnabled() && !child->isHidden() && (child->focusPolicy() & Qt::TabFocus)) {
            child->setFocus(Qt::TabFocusReason);
            return;
        }
}

// The ended flag is set even without a window, which lets ShowModalWindow see an early end.
// Whether the window was active must be read before done hides it.
void CDialog::EndDialog(int result) {
    m_ended = true;
    m_result = result;
    if (QDialog* window = GetDialogWidget()) {
        const bool wasActive = isActiveTopLevel(window);
        window->done(result);
        if (wasActive)
            handActivationOn(window);
    }
}

// FALSE fills the controls from the members, TRUE reads them back. A CUserException from
// DoDataExchange marks rejected input and becomes FALSE; other exceptions pass through to the
// caller.
BOOL CDialog::UpdateData(BOOL save) {
    CDataExchange exchange(this, save);
    try {
        DoDataExchange(&exchange);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // Rejected input keeps the dialog open so the user can correct it. OnCancel does no exchange,
    // so it works with invalid input as well.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// Closing the window takes the same command route as the Escape key, so a handler for IDCANCEL
// sees both.
void CDialog::OnClose() {
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control)
        control->SetFocus();
}

void CDialog::NextDlgCtrl() {
    if (QWidget* window = GetSafeWidget())
        if (QWidget* focus = QApplication::focusWidget(); focus && window->isAncestorOf(focus))
            focus->nextInFocusChain()->setFocus(Qt::TabFocusReason);
}

void CDialog::SetDefID(UINT id) {
    m_defId = id;
}

// Handlers of the derived class come first; the OK and Cancel defaults apply only to a real click.
// A call with a cmdUI merely asks about a command's state and must not end the dialog.
BOOL CDialog::OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) {
    if (CWnd::OnCmdMsg(id, code, cmdUI))
        return TRUE;
    if (cmdUI || code != BN_CLICKED)
        return FALSE;
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::PreTranslateMessage(MSG*) {
    return FALSE;
}

void SetAboutNoticeFont(CWnd* notice, CFont& font) {
    CFont* current = notice ? notice->GetFont() : nullptr;
    LOGFONT thin{};
    if (!current || !current->GetLogFont(&thin))
        return;
    // Only these fields are replaced; the face name and the rest come from the notice's current
    // font. A negative height asks for the character height instead of the cell height.
    thin.lfHeight = -11;
    thin.lfWeight = 100;
    thin.lfOutPrecision = 1;
    thin.lfClipPrecision = 2;
    thin.lfQuality = 1;
    thin.lfPitchAndFamily = 0x22;
    if (font.CreateFontIndirect(&thin))
        notice->SetFont(&font, TRUE);
}
