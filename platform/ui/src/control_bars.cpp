/*
 * Builds tool bars, dialog bars and status bars as Qt widgets inside a frame's main window and
 * ties them to the frame's commands. Create comes first, since it finds the frame and sets the
 * widget that later calls look up. Tool-bar buttons are kept as plain records from which Rebuild
 * makes the Qt actions anew after a change. Clicks go to the frame's RouteCommand, and
 * UpdateButtons asks the same frame which buttons to enable or check. Status-bar panes pair a
 * similar record with a label.
 */
#include "corvane/ui/control_bars.h"

#include "corvane/ui/frame.h"
#include "corvane/ui/gdi.h"
#include "corvane/ui/ui_strings.h"
#include "dialog_window.h"
#include "font_conversion.h"
#include "qt_bridge.h"

#include <QAction>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <map>

using namespace corvane::ui;

namespace corvane::ui {

namespace {
// As a static inside the function, the map is built on first use, so static initialisers elsewhere
// can register templates in any order.
std::map<UINT, ToolBarTemplate>& toolBars() {
    static std::map<UINT, ToolBarTemplate> registered;
    return registered;
}

// A command's tool tip: the part of its string after the line break.
QString tipText(UINT id) {
    const std::string text = LoadUiString(id).value_or(std::string());
    // "Open a file\nOpen" gives "Open"; a string without a line break is used whole, and an
    // unknown id gives an empty tip.
    const size_t newline = text.find('\n');
    return toQt(newline == std::string::npos ? text : text.substr(newline + 1));
}
} // namespace

void RegisterToolBar(UINT id, ToolBarTemplate toolBar) {
    // Registering an id again replaces its template; bars already loaded from the old one keep
    // their buttons.
    toolBars()[id] = std::move(toolBar);
}

} // namespace corvane::ui

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Commands from controls on the bar are passed on to the frame; a bar not yet created reports
    // them as unhandled.
    return m_frame ? m_frame->OnCommand(wParam, lParam) : FALSE;
}

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
    return CreateEx(parent, 0, style, RECT{}, id);
}

BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, RECT, UINT id) {
    // The cast gives null for a null parent or one that is not a frame, and the call then fails
    // before a Qt widget is made.
    m_frame = dynamic_cast<CFrameWnd*>(parent);
    auto* window = m_frame ? qobject_cast<QMainWindow*>(m_frame->GetSafeWidget()) : nullptr;
    if (!window)
        return FALSE;
    auto* bar = new QToolBar(window);
    SetWidget(bar);
    setWidgetId(bar, int(id));
    m_barStyle = style;
    m_frame->m_bars.push_back(this);
    m_frame->DockControlBar(this);
    // Visibility is set after docking, so WS_VISIBLE has the last word.
    bar->setVisible(style & WS_VISIBLE);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT id) {
    const auto found = toolBars().find(id);
    if (found == toolBars().end())
        return FALSE;
    m_buttonSize = found->second.buttonSize;
    const std::vector<UINT>& ids = found->second.buttons;
    m_buttons.clear();
    // Picture cells are counted over real buttons only. For a button, a separator and a button,
    // the image fields become 0, 8 and 1 and m_cells is 2; the 8 is the separator's width in
    // pixels, not a picture index.
    int cell = 0;
    for (const UINT button : ids)
        m_buttons.push_back(button == ID_SEPARATOR ? Button{button, TBBS_SEPARATOR, 8, nullptr, nullptr}
                                                   : Button{button, TBBS_BUTTON, cell++, nullptr, nullptr});
    m_cells = cell;
    // The old picture was cut for the former buttons, so it is dropped. m_cells must already be
    // set here, because LoadBitmap refuses to work with no cells. A template without a bitmap
    // resource is accepted and its buttons show text.
    m_picture.reset();
    if (!corvane::ui::FindBitmapResource(id).empty() && !LoadBitmap(id))
        return FALSE;
    Rebuild();
    return TRUE;
}

BOOL CToolBar::LoadBitmap(UINT id) {
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(id) || m_cells == 0)
        return FALSE;
    // The image is copied because the bitmap is a local that ends with this call.
    m_picture = std::make_unique<QImage>(*bitmap.Image());
    // When LoadToolBar calls this, the new buttons have no actions yet and are skipped; its
    // Rebuild sets the icons afterwards. For a bar that is already built, the icons change at
    // once.
    SetIcons();
    return TRUE;
}

// Buttons start with image -1, which SetIcons skips, until SetButtonInfo assigns a cell.
// Separators start 8 pixels wide.
BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    m_buttons.clear();
    for (int i = 0; i < count; ++i)
        m_buttons.push_back({ids[i], ids[i] == ID_SEPARATOR ? TBBS_SEPARATOR : TBBS_BUTTON,
                             ids[i] == ID_SEPARATOR ? 8 : -1, nullptr, nullptr});
    Rebuild();
    return TRUE;
}

// Remakes all actions from m_buttons, so action pointers and item widgets taken from the bar
// earlier must not be kept across a call. Before Create there is no bar and only the records
// remain.
void CToolBar::Rebuild() {
    auto* bar = qobject_cast<QToolBar*>(GetSafeWidget());
    if (!bar)
        return;
    // Controls placed over separators outlive the rooms they sit in.
    std::vector<QWidget*> placed;
    for (const Button& button : m_buttons)
        if (button.room)
            for (QWidget* control : button.room->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Moved up to the bar, the control no longer depends on a room that clear() is
                // about to take out. PlaceControl finds its new room once all of them exist.
                control->setParent(bar);
                placed.push_back(control);
            }
    bar->clear();
    for (Button& button : m_buttons) {
        button.room = nullptr;
        if (button.style & TBBS_SEPARATOR) {
            // A separator of a given width keeps room for a control placed over it.
            button.room = new QWidget(bar);
            // For a separator, the image field holds the width of the room.
            button.room->setFixedSize(button.image, m_buttonSize.cy);
            auto* layout = new QHBoxLayout(button.room);
            layout->setContentsMargins(0, 0, 0, 0);
            button.action = bar->addWidget(button.room);
            continue;
        }
        button.action = bar->addAction(tipText(button.id));
        button.action->setToolTip(tipText(button.id));
        button.action->setCheckable(button.style & TBBS_CHECKBOX);
        // The id is captured by value because the record it comes from is replaced when m_buttons
        // changes. With the bar as context, the connection ends when the bar is destroyed.
        QObject::connect(button.action, &QAction::triggered, bar, [this, id = button.id] {
            if (m_frame)
                m_frame->RouteCommand(id);
        });
        if (QWidget* made = bar->widgetForAction(button.action))
            made->setMinimumSize(m_buttonSize.cx, m_buttonSize.cy);
    }
    SetIcons();
    for (QWidget* control : placed)
        PlaceControl(control);
}

void CToolBar::SetIcons() {
    auto* bar = qobject_cast<QToolBar*>(GetSafeWidget());
    // The picture is a strip of equal cells: 64 pixels for 4 cells gives 16 each, and image 2 is
    // copied from x = 32. No picture, no cells or a strip narrower than its cell count gives 0,
    // and the icons are left alone.
    const int cellWidth = m_picture && m_cells ? m_picture->width() / m_cells : 0;
    if (!bar || !cellWidth)
        return;
    bar->setIconSize(QSize(cellWidth, m_picture->height()));
    for (const Button& button : m_buttons)
        if (button.action && !(button.style & TBBS_SEPARATOR) && button.image >= 0 && button.image < m_cells)
            button.action->setIcon(QIcon(QPixmap::fromImage(
                m_picture->copy(button.image * cellWidth, 0, cellWidth, m_picture->height()))));
}

// Matches a control to a separator by id: a separator that carries the control's id is its place,
// and the first such one wins. With no match the control stays with its present parent.
void CToolBar::PlaceControl(QWidget* control) {
    const int id = widgetId(control);
    for (const Button& button : m_buttons)
        if (button.room && (button.style & TBBS_SEPARATOR) && int(button.id) == id) {
            control->setParent(button.room);
            button.room->layout()->addWidget(control);
            // Qt hides a widget when its parent changes, so it has to be shown again.
            control->show();
            return;
        }
}

// For a separator, image is a width in pixels, and giving it a control's id reserves the room that
// PlaceControl looks for. An index out of range is ignored.
void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
    if (index < 0 || index >= GetCount())
        return;
    m_buttons[size_t(index)] = Button{id, style, image, nullptr, nullptr};
    Rebuild();
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
    // An index out of range throws std::out_of_range here, whereas GetItemID answers 0.
    const Button& button = m_buttons.at(size_t(index));
    id = button.id;
    style = button.style;
    image = button.image;
}

UINT CToolBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_buttons[size_t(index)].id : 0;
}

int CToolBar::CommandToIndex(UINT id) const {
    for (int index = 0; index < GetCount(); ++index)
        if (m_buttons[size_t(index)].id == id)
            return index;
    return -1;
}

void CToolBar::GetItemRect(int index, LPRECT rect) const {
    // The rectangle is in the bar's own coordinates; with no bar, a bad index or no item widget it
    // is all zeros.
    auto* bar = qobject_cast<QToolBar*>(GetSafeWidget());
    QWidget* item = bar && index >= 0 && index < GetCount()
                        ? bar->widgetForAction(m_buttons[size_t(index)].action)
                        : nullptr;
    *rect = item ? fromQRect(item->geometry()) : RECT{0, 0, 0, 0};
}

void CToolBar::UpdateButtons() {
    if (!m_frame)
        return;
    for (const Button& button : m_buttons) {
        if (!button.action || (button.style & TBBS_SEPARATOR))
            continue;
        // The frame's update handler is asked first and, if there is one, decides alone. Otherwise
        // a probe follows, and the button is enabled just when some handler would take the
        // command, which the probe does not run.
        CCmdUI update(button.id);
        if (m_frame->OnCmdMsg(button.id, 0, &update)) {
            button.action->setEnabled(update.m_bEnabled);
            // A negative m_nCheck leaves the check mark alone, 0 clears it and a positive value
            // sets it. The action is made checkable first because a plain one shows no check mark.
            if (update.m_nCheck >= 0) {
                button.action->setCheckable(true);
                button.action->setChecked(update.m_nCheck > 0);
            }
            continue;
        }
        CCmdUI probe(button.id);
        probe.m_bProbe = true;
        button.action->setEnabled(m_frame->OnCmdMsg(button.id, 0, &probe));
    }
}

BOOL CDialogBar::Create(CWnd* parent, const DialogTemplate& dialogTemplate, UINT style, UINT id) {
    m_frame = dynamic_cast<CFrameWnd*>(parent);
    auto* window = m_frame ? qobject_cast<QMainWindow*>(m_frame->GetSafeWidget()) : nullptr;
    if (!window)
        return FALSE;
    auto* dock = new QDockWidget(toQt(dialogTemplate.caption), window);
    // Leaving out the closable feature means that the user can move or float the bar but gets no
    // close button.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* content = new QWidget(dock);
    buildTemplateControls(content, dialogTemplate);
    // The size reached after building the controls becomes the minimum, so docking cannot squeeze
    // the bar below its template.
    content->setMinimumSize(content->size());
    dock->setWidget(content);
    SetWidget(dock);
    setWidgetId(dock, int(id));
    m_barStyle = style;
    // The masked bits must equal one side exactly; left, no side or a combination of sides docks
    // at the left.
    const DWORD align = style & CBRS_ALIGN_ANY;
    window->addDockWidget(align == CBRS_ALIGN_RIGHT    ? Qt::RightDockWidgetArea
                          : align == CBRS_ALIGN_TOP    ? Qt::TopDockWidgetArea
                          : align == CBRS_ALIGN_BOTTOM ? Qt::BottomDockWidgetArea
                                                       : Qt::LeftDockWidgetArea,
                          dock);
    return TRUE;
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    m_frame = dynamic_cast<CFrameWnd*>(parent);
    auto* window = m_frame ? qobject_cast<QMainWindow*>(m_frame->GetSafeWidget()) : nullptr;
    if (!window)
        return FALSE;
    auto* bar = new QStatusBar(window);
    SetWidget(bar);
    setWidgetId(bar, int(id));
    m_barStyle = style;
    // The main window takes ownership of the Qt status bar.
    window->setStatusBar(bar);
    m_frame->m_statusBar = this;
    bar->setVisible(style & WS_VISIBLE);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    auto* bar = qobject_cast<QStatusBar*>(GetSafeWidget());
    if (!bar)
        return FALSE;
    // Deleting a label also takes it out of the bar, so the old panes must go before the records
    // that point to them are cleared.
    for (Pane& pane : m_panes)
        delete pane.label;
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(bar);
        // ID_SEPARATOR marks the message pane, which starts empty and stretches. The others are
        // permanent widgets, which Qt places at the right, at least as wide as their initial text.
        const bool message = ids[i] == ID_SEPARATOR;
        if (!message)
            label->setText(toQt(LoadUiString(ids[i]).value_or(std::string())));
        const int width = message ? 0 : label->sizeHint().width();
        if (message)
            bar->addWidget(label, 1);
        else {
            label->setMinimumWidth(width);
            bar->addPermanentWidget(label);
        }
        m_panes.push_back({ids[i], message ? SBPS_STRETCH | SBPS_NOBORDERS : SBPS_NORMAL, width, label});
    }
    return TRUE;
}

// A pane of fixed width is never narrower than its text as the bar's font draws it: the width asked for
// was measured with a font that may draw wider on this machine.
void CStatusBar::FitPane(Pane& pane) {
    // An earlier fixed width set both the minimum and the maximum, so both are reset before the
    // pane can stretch again.
    if (pane.style & SBPS_STRETCH) {
        pane.label->setMinimumWidth(0);
        pane.label->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    const QMargins margins = pane.label->contentsMargins();
    const int drawn = pane.label->fontMetrics().horizontalAdvance(pane.label->text()) + margins.left() +
                      margins.right() + 2 * pane.label->margin();
    // With a width of 40 asked for, text drawn 52 wide makes the pane 52, and text drawn 30 wide
    // leaves it at 40.
    pane.label->setFixedWidth(std::max(pane.width, drawn));
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL) {
    if (index < 0 || index >= GetCount())
        return FALSE;
    Pane& pane = m_panes[size_t(index)];
    pane.label->setText(toQt(text ? text : ""));
    // The pane is fitted after the text is set, because FitPane measures what the label holds.
    FitPane(pane);
    return TRUE;
}

std::string CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? fromQt(m_panes[size_t(index)].label->text()) : std::string();
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_panes[size_t(index)];
    pane.id = id;
    pane.style = style;
    pane.width = width;
    // The new style and width must be stored first, as FitPane reads them from the pane.
    FitPane(pane);
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    const Pane& pane = m_panes.at(size_t(index));
    id = pane.id;
    style = pane.style;
    width = pane.width;
}

int CStatusBar::CommandToIndex(UINT id) const {
    for (int index = 0; index < GetCount(); ++index)
        if (m_panes[size_t(index)].id == id)
            return index;
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[size_t(index)].id : 0;
}

void CStatusBar::SetFont(CFont* font, BOOL) {
    if (!font || !GetSafeWidget())
        return;
    QFont made = toQFont(font->m_lf);
    // This replaces whatever style strategy toQFont set. The labels, as children of the bar,
    // inherit the font unless they have one of their own.
    made.setStyleStrategy(QFont::PreferDefault);
    GetSafeWidget()->setFont(made);
}
