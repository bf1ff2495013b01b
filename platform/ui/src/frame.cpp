/*
 * Gives the program its frame windows and carries menu items, keys and close requests from Qt to
 * the command handlers. A menu action or a translated key calls RouteCommand, which goes through
 * OnCmdMsg: in an MDI frame first the active child, then the active view, the frame itself and,
 * for a top-level frame, the application. The same path with a CCmdUI asks for a command's state
 * instead of running it. LoadFrame makes the widget, the menu and the idle timer; DestroyWindow
 * takes them down and may delete the frame object.
 */
#include "corvane/ui/frame.h"

#include "corvane/ui/app.h"
#include "corvane/ui/control_bars.h"
#include "corvane/ui/doc_template.h"
#include "corvane/ui/document.h"
#include "corvane/ui/help.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/stock_icons.h"
#include "corvane/ui/ui_strings.h"
#include "corvane/ui/view.h"
#include "qt_bridge.h"
#include "window_widget.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QIcon>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>

using namespace corvane::ui;

namespace corvane::ui {
SHORT keyState(int virtualKey); // message_filter.cpp
}

SHORT GetKeyState(int virtualKey) {
    return keyState(virtualKey);
}

namespace {

// Dynamic property that carries an action's command id; an action without it reads as 0, which
// UpdateAction takes as no command.
constexpr const char* kCommandProperty = "corvane.command";

// Top-level and MDI child frames hand their close requests to the frame's OnClose.
template <class Base> class FrameWidget : public Base {
public:
    using Base::Base;

protected:
    bool event(QEvent* event) override {
        // A delivered close is finished here, without Base's own handling, because the frame
        // decides whether the window goes. The frame may already be destroyed by then, so nothing
        // else is touched.
        if (event->type() == QEvent::Close)
            if (CWnd* window = attachedWindow(this); window && deliverEvent(window, event))
                return true;
        const bool handled = Base::event(event);
        // A child maximised or restored changes how the frame's title names it.
        if (event->type() == QEvent::WindowStateChange)
            if (auto* child = dynamic_cast<CMDIChildWnd*>(attachedWindow(this)))
                child->OnUpdateFrameTitle(TRUE);
        return handled;
    }
};

std::string frameTitle(UINT resourceId) {
    const std::string text = LoadUiString(resourceId).value_or(std::string());
    return text.substr(0, text.find('\n'));
}

// The command of accelerator table `table` for the key down now, or 0.
UINT acceleratorFor(const std::vector<ACCEL>* table, UINT vk) {
    if (!table)
        return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0,
               alt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& accel : *table) {
        // An entry without FVIRTKEY holds a character, and a letter key's virtual code is its
        // capital: 's' is compared as 'S'. All three modifiers must match exactly, so an entry for
        // Ctrl+S does not fire on Ctrl+Shift+S. The first fitting entry wins.
        const UINT key = (accel.fVirt & FVIRTKEY) ? accel.key : UINT(QChar(accel.key).toUpper().unicode());
        if (key == vk && bool(accel.fVirt & FSHIFT) == shift && bool(accel.fVirt & FCONTROL) == control &&
            bool(accel.fVirt & FALT) == alt)
            return accel.cmd;
    }
    return 0;
}

void addMenuItems(QWidget* menu, const std::vector<MenuItem>& items, CFrameWnd* frame);

// Marks the actions refreshRecentFiles made itself, so the next refresh can tell them from the
// menu's own items.
constexpr const char* kRecentProperty = "corvane.recent";
// The longest text a recent file's menu entry gives its path, in characters, as desktop programs keep them.
constexpr qsizetype kRecentTextLength = 40;
constexpr char kLeftOut[] = "...";

// A recent file's path as its menu entry shows it: the home folder as "~"; a path too long keeps its start
// and as many of its last folders as fit beside its file's name, the folders between left out ("..."); a
// name too long itself loses its middle. '&' shows as itself.
QString recentFileText(const std::string& path) {
    QString text = toQt(path);
    const QString home = QDir::homePath();
    // The added slash keeps "/home/user2" from passing as "/home/user", and a home of "/" is left
    // as it is.
    if (home.size() > 1 && (text == home || text.startsWith(home + QLatin1Char('/'))))
        text = QLatin1Char('~') + text.mid(home.size());
    if (text.size() > kRecentTextLength) {
        const QStringList parts = text.split(QLatin1Char('/'));
        const QString start = parts.front() + QLatin1Char('/') + QLatin1String(kLeftOut);
        QString end = QLatin1Char('/') + parts.back();
        // Works backwards from the file name: "~/projects/drawings/maps/spring/posters/final.bmp"
        // has 49 characters, and posters, spring and maps fit after "~/...", giving 35. Adding
        // drawings would make 44, so the result is "~/.../maps/spring/posters/final.bmp".
        for (qsizetype index = parts.size() - 2; index > 0; --index) {
            const QString longer = QLatin1Char('/') + parts[index] + end;
            if (start.size() + longer.size() > kRecentTextLength)
                break;
            end = longer;
        }
        text = start + end;
        if (text.size() > kRecentTextLength) {
            // 18 characters from each end and the three dots make 39. The folders are dropped
            // here, and the name stands alone.
            const qsizetype keep = (kRecentTextLength - qsizetype(sizeof kLeftOut - 1)) / 2;
            text = parts.back().left(keep) + QLatin1String(kLeftOut) + parts.back().right(keep);
        }
    }
    // Doubled last, so the lengths above count characters as shown and no pair is cut apart.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The recent-file entries take the place of the menu's first recent-file item, numbered from 1.
void refreshRecentFiles(QMenu* popup, CFrameWnd* frame) {
    QAction* placeholder = nullptr;
    for (QAction* action : popup->actions()) {
        // Tested before the command id, because the first entry made here bears ID_FILE_MRU_FILE1
        // as the placeholder does. actions() returns a list of its own, so removing from the menu
        // inside the loop is allowed.
        if (action->property(kRecentProperty).toBool()) {
            popup->removeAction(action);
            action->deleteLater();
        } else if (action->property(kCommandProperty).toUInt() == ID_FILE_MRU_FILE1)
            placeholder = action;
    }
    if (!placeholder)
        return;
    const CRecentFileList* list = AfxGetApp() ? AfxGetApp()->m_pRecentFileList.get() : nullptr;
    const int count = list ? list->GetCount() : 0;
    // The placeholder is hidden and not removed: it marks the place for the next refresh.
    placeholder->setVisible(count == 0);
    for (int index = 0; index < count; ++index) {
        const UINT id = ID_FILE_MRU_FILE1 + UINT(index);
        // The path is appended after arg has run, so a "%1" in a file name stays as it is. The
        // ampersand before the number makes its first digit the menu key.
        auto* entry =
            new QAction(QStringLiteral("&%1 ").arg(index + 1) + recentFileText((*list)[index]), popup);
        entry->setProperty(kCommandProperty, id);
        entry->setProperty(kRecentProperty, true);
        QObject::connect(entry, &QAction::triggered, popup, [frame, id] { frame->RouteCommand(id); });
        popup->insertAction(placeholder, entry);
    }
}

} // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

QWidget* CFrameWnd::CreateWidget(QWidget* parent) {
    return new FrameWidget<QMainWindow>(parent);
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD, CWnd* parent) {
    EnsureApplication();
    m_resourceId = resourceId;
    QWidget* widget = CreateWidget(parent ? parent->GetSafeWidget() : nullptr);
    SetWidget(widget);
    setWidgetId(widget, int(resourceId));
    widget->setWindowTitle(toQt(frameTitle(resourceId)));
    if (!widget->parentWidget()) {
        widget->resize(800, 600);
        ShowMenu(resourceId);
        // A program frame's icon is the program's: every window of it shows that one unless it has its own.
        if (const QIcon icon = FindIcon(resourceId); !icon.isNull()) {
            widget->setWindowIcon(icon);
            QApplication::setWindowIcon(icon);
        }
    }
    if (OnCreate() == -1) {
        // This may end in delete this through PostNcDestroy, so no member is used after it.
        DestroyWindow();
        return FALSE;
    }
    m_idleTimer = std::make_unique<QTimer>();
    // The connection has no receiver object and ends with the timer, which DestroyWindow resets
    // before it takes the views and the window down.
    QObject::connect(m_idleTimer.get(), &QTimer::timeout, [this] { OnIdleUpdateCmdUI(); });
    m_idleTimer->start(250);
    return TRUE;
}

namespace {

// Serves the menu bar and its popups alike and calls itself for nested popups. Popup titles get no
// command id, and an item without text becomes a separator. Popups and actions belong to the menu
// above them, so deleting the bar takes the whole tree along.
void addMenuItems(QWidget* menu, const std::vector<MenuItem>& items, CFrameWnd* frame) {
    for (const MenuItem& item : items) {
        if (!item.popup.empty()) {
            auto* popup = new QMenu(toQt(item.text), menu);
            addMenuItems(popup, item.popup, frame);
            if (auto* bar = qobject_cast<QMenuBar*>(menu))
                bar->addMenu(popup);
            else
                static_cast<QMenu*>(menu)->addMenu(popup);
            continue;
        }
        auto* action = new QAction(toQt(item.text), menu);
        if (item.text.empty())
            action->setSeparator(true);
        action->setProperty(kCommandProperty, item.id);
        action->setShortcutContext(Qt::WidgetShortcut); // shown only: the frame's accelerators run the keys
        QObject::connect(action, &QAction::triggered, menu,
                         [frame, id = item.id] { frame->RouteCommand(id); });
        menu->addAction(action);
    }
}

// Escape in a menu of the menu bar closes it and gives the keys back to the window it was opened over,
// however it was opened: the menu bar does not keep them (a view's shortcuts would reach nothing until a
// click).
class EscapeLeavesMenuBar : public QObject {
public:
    explicit EscapeLeavesMenuBar(QMenu* menu) : QObject(menu) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        static_cast<QMenu*>(object)->hide();
        return true;
    }
};

} // namespace

// Replaces the whole menu bar, and CMDIFrameWnd calls it again when the active child changes. An
// MDI child's widget is no QMainWindow, so calling this for a child does nothing, and an id
// without a menu keeps the bar there is.
void CFrameWnd::ShowMenu(UINT menuId) {
    auto* window = qobject_cast<QMainWindow*>(GetSafeWidget());
    const MenuTemplate* menu = FindMenu(menuId);
    if (!window || !menu)
        return;
    auto* bar = new QMenuBar(window);
    addMenuItems(bar, menu->items, this);
    for (QMenu* popup : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        popup->installEventFilter(new EscapeLeavesMenuBar(popup));
    // Popups at every depth are brought up to date when they open, while the idle timer sees to
    // the toolbars alone. Recent files come first, so that the loop after them also reaches the
    // new actions.
    for (QMenu* popup : bar->findChildren<QMenu*>())
        QObject::connect(popup, &QMenu::aboutToShow, popup, [this, popup] {
            refreshRecentFiles(popup, this);
            for (QAction* action : popup->actions())
                UpdateAction(action);
        });
    window->setMenuBar(bar);
    // Shown at once: a child maximised before the bar would show (on its own, later) keeps a title bar of
    // its own above its view, since it finds no menu bar to hand its controls to.
    if (window->isVisible())
        bar->show();
}

// Asks in two steps. If an update handler answers, its enabled, checked and text values are used.
// If not, a probe asks whether the command has a handler at all, and the item is greyed when it
// has none; with m_bAutoMenuEnable off the item keeps its state.
void CFrameWnd::UpdateAction(QAction* action) {
    const UINT id = action->property(kCommandProperty).toUInt();
    if (!id || action->menu())
        return;
    CCmdUI update(id);
    if (OnCmdMsg(id, 0, &update)) {
        action->setEnabled(update.m_bEnabled);
        action->setCheckable(update.m_nCheck >= 0);
        action->setChecked(update.m_nCheck > 0);
        if (!update.m_text.empty())
            action->setText(toQt(update.m_text));
        return;
    }
    if (m_bAutoMenuEnable) {
        CCmdUI probe(id);
        probe.m_bProbe = true;
        action->setEnabled(OnCmdMsg(id, 0, &probe));
    }
}

BOOL CFrameWnd::RouteCommand(UINT id) {
    const BOOL handled = OnCmdMsg(id, 0, nullptr);
    // Toolbars are brought up to date once the event loop runs again. The lambda holds no frame
    // and looks up the main window then, because the command may have closed this frame.
    if (handled)
        QTimer::singleShot(0, [] {
            if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
                frame->OnIdleUpdateCmdUI();
        });
    return handled;
}

void CFrameWnd::OnIdleUpdateCmdUI() {
    for (CControlBar* bar : m_bars)
        if (auto* toolBar = dynamic_cast<CToolBar*>(bar))
            toolBar->UpdateButtons();
}

void CFrameWnd::SetActiveView(CView* view) {
    // The new view is stored before either is told, so a handler that reads the active view gets
    // the new one. The old view is told first, and setting the same view again tells no one.
    CView* old = std::exchange(m_pActiveView, view);
    if (old == view)
        return;
    if (old)
        old->OnActivateView(FALSE, view, old);
    if (view)
        view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() {
    return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT) {
    auto* window = qobject_cast<QMainWindow*>(GetSafeWidget());
    QWidget* widget = bar ? bar->GetSafeWidget() : nullptr;
    if (!window || !widget)
        return;
    // The dock rectangle is only a hint of where the user last left the bar; the side decides.
    const DWORD align = bar->GetBarStyle() & CBRS_ALIGN_ANY;
    // A dock bar id given by the caller overrides the alignment in the bar's style; with no id the
    // style chooses, and the top is the fallback.
    const bool left = dockBarId == AFX_IDW_DOCKBAR_LEFT || (!dockBarId && align == CBRS_ALIGN_LEFT);
    const bool right = !dockBarId && align == CBRS_ALIGN_RIGHT;
    const bool bottom = !dockBarId && align == CBRS_ALIGN_BOTTOM;
    if (auto* toolBar = qobject_cast<QToolBar*>(widget)) {
        window->addToolBar(left     ? Qt::LeftToolBarArea
                           : right  ? Qt::RightToolBarArea
                           : bottom ? Qt::BottomToolBarArea
                                    : Qt::TopToolBarArea,
                           toolBar);
        toolBar->setOrientation(left || right ? Qt::Vertical : Qt::Horizontal);
    } else if (auto* dock = qobject_cast<QDockWidget*>(widget)) {
        dock->setFloating(false);
        window->addDockWidget(right    ? Qt::RightDockWidgetArea
                              : bottom ? Qt::BottomDockWidgetArea
                              : left   ? Qt::LeftDockWidgetArea
                                       : Qt::TopDockWidgetArea,
                              dock);
    } else
        return;
    widget->show();
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL) {
    if (bar && bar->GetSafeWidget())
        bar->GetSafeWidget()->setVisible(show);
}

void CFrameWnd::SetMessageText(const char* text) {
    if (m_statusBar)
        m_statusBar->SetPaneText(0, text);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return FALSE;
    auto* mdi = dynamic_cast<CMDIFrameWnd*>(this);
    CMDIChildWnd* child = mdi ? mdi->MDIGetActive() : nullptr;
    // The child's table is searched first, so it can give a key another meaning than the frame's.
    // RouteCommand's answer is ignored below: a key found in a table is used up even when nothing
    // handles its command.
    UINT command = child ? acceleratorFor(FindAccelerators(child->GetResourceId()), UINT(msg->wParam)) : 0;
    if (!command)
        command = acceleratorFor(FindAccelerators(m_resourceId), UINT(msg->wParam));
    if (!command)
        return FALSE;
    RouteCommand(command);
    return TRUE;
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const {
    if (m_statusBar && m_statusBar->GetSafeWidget() && UINT(m_statusBar->GetDlgCtrlID()) == id)
        return m_statusBar;
    for (CControlBar* bar : m_bars)
        if (bar->GetSafeWidget() && UINT(bar->GetDlgCtrlID()) == id)
            return bar;
    return nullptr;
}

// Answers in three ways: with no cmdUI it toggles the bar, with an ordinary one it sets the check
// mark, and with a probe it just says the command can be handled. Without a bar it returns FALSE,
// and the search for a handler goes on.
BOOL CFrameWnd::OnBarCheck(UINT id, CCmdUI* cmdUI) {
    CControlBar* bar = GetControlBar(id == ID_VIEW_TOOLBAR ? AFX_IDW_TOOLBAR : AFX_IDW_STATUS_BAR);
    if (!bar)
        return FALSE;
    if (cmdUI && !cmdUI->m_bProbe)
        cmdUI->SetCheck(bar->IsWindowVisible() ? 1 : 0);
    else if (!cmdUI) {
        ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
        RecalcLayout();
    }
    return TRUE;
}

BOOL CFrameWnd::OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) {
    if (m_pActiveView && m_pActiveView->OnCmdMsg(id, code, cmdUI))
        return TRUE;
    if (CWnd::OnCmdMsg(id, code, cmdUI))
        return TRUE;
    if (code == 0 && (id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR) && OnBarCheck(id, cmdUI))
        return TRUE;
    // An MDI child in its area is not a window in Qt's sense, so it stops here and leaves the
    // application to the MDI frame, which gets its own turn before it.
    const bool topLevel = GetSafeWidget() && GetSafeWidget()->isWindow();
    return topLevel && AfxGetApp() && AfxGetApp()->OnCmdMsg(id, code, cmdUI);
}

BOOL CFrameWnd::DestroyWindow() {
    if (!GetSafeWidget())
        return FALSE;
    // The timer goes first, so no update runs on a window half gone. The views are moved out of
    // m_ownedViews before the loop, so a change to that list while one is destroyed cannot disturb
    // it.
    m_idleTimer.reset();
    m_pActiveView = nullptr;
    for (CView* view : std::exchange(m_ownedViews, {})) {
        view->DestroyWindow();
        delete view;
    }
    const bool mainWindow = AfxGetApp() && AfxGetApp()->m_pMainWnd == this;
    CWnd::DestroyWindow();
    if (mainWindow) {
        AfxGetApp()->m_pMainWnd = nullptr;
        QCoreApplication::quit();
    }
    // Comes last because it may delete this.
    PostNcDestroy();
    return TRUE;
}

void CFrameWnd::PostNcDestroy() {
    if (m_bAutoDelete)
        delete this;
}

void CFrameWnd::OnClose() {
    CDocument* document = GetActiveDocument();
    if (document && !document->CanCloseFrame(this))
        return;
    // A document with views in other frames stays open and just this window goes. The document is
    // told to close when all its views sit here; without a document lastFrame is false, which
    // keeps the test below from reading a null pointer.
    bool lastFrame = document != nullptr;
    if (document)
        for (CView* view : document->GetViews())
            lastFrame = lastFrame && view->GetParentFrame() == this;
    if (lastFrame && document->m_bAutoDelete)
        document->OnCloseDocument();
    else
        DestroyWindow();
}

// The title "Draw" with a maximised child "map.bmp" gives "Draw - [map.bmp]"; otherwise the active
// document's title is added as "Draw - map.bmp" if addToTitle asks for it. An empty resource title
// is replaced by the program's name.
void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    if (!GetSafeWidget())
        return;
    std::string title = frameTitle(m_resourceId);
    if (title.empty())
        title = AfxGetAppName();
    QString shown = toQt(title);
    // A maximised child's own title stands in brackets after the frame's (the area would add it to any
    // other title once more).
    auto* mdi = dynamic_cast<CMDIFrameWnd*>(this);
    const CMDIChildWnd* child = mdi ? mdi->MDIGetActive() : nullptr;
    if (child && child->GetSafeWidget() && child->GetSafeWidget()->isMaximized())
        shown += QStringLiteral(" - [") + child->GetSafeWidget()->windowTitle() + QLatin1Char(']');
    else if (CDocument* document = GetActiveDocument(); document && addToTitle)
        shown += toQt(" - " + document->GetTitle());
    GetSafeWidget()->setWindowTitle(shown);
}

void CFrameWnd::OnHelp() {
    WinHelp(0, HELP_CONTEXT);
}
void CFrameWnd::OnContextHelp() {
    QWhatsThis::enterWhatsThisMode();
}
void CFrameWnd::OnHelpFinder() {
    WinHelp(0, HELP_FINDER);
}

namespace {

// How the children were last arranged (0: not kept).
enum Arrangement : UINT { kTiledSideBySide = 1, kTiledStacked, kCascaded };

// Creation order does not change when a child is activated, which lets FollowAreaSize compare
// children and stored places by index.
QList<QMdiSubWindow*> shownChildren(QMdiArea* area) {
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
        if (sub->isVisible() && !sub->isMinimized())
            shown.append(sub);
    return shown;
}

// The place of child `index` of `count` in an area of `space`.
QRect arrangedPlace(UINT how, int index, int count, QSize space, int titleBar) {
    // Three children with title bars of 20 in 800 by 600 start at 0, 20 and 40 and are each 760 by
    // 560, so the last one ends at the area's edge. The minimum sizes keep a small area from
    // giving zero or negative ones.
    if (how == kCascaded) {
        const int shift = titleBar * index;
        const int spread = titleBar * (count - 1);
        return QRect(shift, shift, std::max(space.width() - spread, titleBar * 4),
                     std::max(space.height() - spread, titleBar * 2));
    }
    // Each tile gets an equal strip of the area, across its whole width or height.
    const bool stacked = how == kTiledStacked;
    const int length = stacked ? space.height() : space.width();
    // Multiplying before dividing spreads the remainder and leaves no gap: a length of 100 for
    // three gives 0 to 33, 33 to 66 and 66 to 100.
    const int from = length * index / count, to = length * (index + 1) / count;
    return stacked ? QRect(0, from, space.width(), to - from) : QRect(from, 0, to - from, space.height());
}

// QRect's right and bottom are the last pixel inside, RECT's the first one outside, hence the 1: a
// width of 100 from 0 has right 99 in one and 100 in the other.
RECT rectOf(const QRect& place) {
    return RECT{place.left(), place.top(), place.right() + 1, place.bottom() + 1};
}

// Calls `resized` each time the widget it watches changes size.
class ResizeWatch : public QObject {
public:
    ResizeWatch(QObject* watched, std::function<void()> resized)
        : QObject(watched), resized_(std::move(resized)) {}
    // Returns false so that the widget still gets its resize. Its size is already the new one when
    // the event comes, so the callback can measure it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            resized_();
        return false;
    }

private:
    std::function<void()> resized_;
};

} // namespace

BOOL CMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent) {
    // The base call runs OnCreate, so GetMdiArea gives null during it; the area is made
    // afterwards.
    if (!CFrameWnd::LoadFrame(resourceId, style, parent))
        return FALSE;
    auto* window = static_cast<QMainWindow*>(GetSafeWidget());
    auto* area = new QMdiArea(window);
    window->setCentralWidget(area);
    area->viewport()->installEventFilter(new ResizeWatch(area->viewport(), [this] { FollowAreaSize(); }));
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [this, window](QMdiSubWindow* sub) {
        // A frame that let go of its window (and may be gone) hears nothing of the area's last changes.
        if (attachedWindow(window) != this)
            return;
        auto* child = dynamic_cast<CMDIChildWnd*>(attachedWindow(sub));
        ShowMenu(child && FindMenu(child->GetResourceId()) ? child->GetResourceId() : GetResourceId());
        OnUpdateFrameTitle(TRUE);
    });
    return TRUE;
}

QMdiArea* CMDIFrameWnd::GetMdiArea() const {
    auto* window = qobject_cast<QMainWindow*>(GetSafeWidget());
    return window ? qobject_cast<QMdiArea*>(window->centralWidget()) : nullptr;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
    QMdiArea* area = GetMdiArea();
    return area ? dynamic_cast<CMDIChildWnd*>(attachedWindow(area->currentSubWindow())) : nullptr;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildren() const {
    std::vector<CMDIChildWnd*> children;
    if (QMdiArea* area = GetMdiArea())
        for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
            if (auto* child = dynamic_cast<CMDIChildWnd*>(attachedWindow(sub)))
                children.push_back(child);
    return children;
}

void CMDIFrameWnd::MDIActivate(CWnd* child) {
    QMdiArea* area = GetMdiArea();
    if (auto* sub = child ? qobject_cast<QMdiSubWindow*>(child->GetSafeWidget()) : nullptr; area && sub)
        area->setActiveSubWindow(sub);
}

void CMDIFrameWnd::Arrange(UINT how) {
    QMdiArea* area = GetMdiArea();
    if (!area)
        return;
    const QList<QMdiSubWindow*> shown = shownChildren(area);
    const QSize space = area->viewport()->size();
    m_arranged.clear();
    for (int index = 0; index < int(shown.size()); ++index) {
        QMdiSubWindow* sub = shown[index];
        const int titleBar = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        sub->showNormal();
        sub->setGeometry(arrangedPlace(how, index, int(shown.size()), space, titleBar));
        // In a cascade the last one lies on top, its title bar under the others'.
        if (how == kCascaded)
            sub->raise();
        // The geometry read back is stored, not the one asked for, since a child's minimum size
        // may change it and FollowAreaSize compares with what is there.
        m_arranged.push_back(rectOf(sub->geometry()));
    }
    m_arrangement = shown.isEmpty() ? 0 : how;
}

// An arrangement whose children are still where it put them is laid out again for the area's new size.
void CMDIFrameWnd::FollowAreaSize() {
    QMdiArea* area = GetMdiArea();
    if (!m_arrangement || !area)
        return;
    const QList<QMdiSubWindow*> shown = shownChildren(area);
    // A different count ends the loop before it starts, so the index stays inside m_arranged. A
    // child moved, resized or maximised also fails the comparison, and the arrangement is then
    // forgotten until the next tile or cascade.
    bool kept = shown.size() == qsizetype(m_arranged.size());
    for (int index = 0; kept && index < int(shown.size()); ++index) {
        const RECT now = rectOf(shown[index]->geometry());
        const RECT& placed = m_arranged[size_t(index)];
        kept = !shown[index]->isMaximized() && now.left == placed.left && now.top == placed.top &&
               now.right == placed.right && now.bottom == placed.bottom;
    }
    if (kept)
        Arrange(m_arrangement);
    else
        m_arrangement = 0;
}

void CMDIFrameWnd::MDITile(UINT how) {
    // The horizontal flag stands for tiles with horizontal edges between them, one above another.
    Arrange((how & MDITILE_HORIZONTAL) ? kTiledStacked : kTiledSideBySide);
}

void CMDIFrameWnd::MDICascade() {
    Arrange(kCascaded);
}

void CMDIFrameWnd::MDINext() {
    if (QMdiArea* area = GetMdiArea())
        area->activateNextSubWindow();
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) {
    if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(id, code, cmdUI))
        return TRUE;
    if (!cmdUI && code == 0) {
        switch (id) {
        case ID_WINDOW_CASCADE:
            MDICascade();
            return TRUE;
        case ID_WINDOW_TILE_HORZ:
            MDITile(MDITILE_HORIZONTAL);
            return TRUE;
        case ID_WINDOW_TILE_VERT:
            MDITile(MDITILE_VERTICAL);
            return TRUE;
        default:
            break;
        }
    }
    return CFrameWnd::OnCmdMsg(id, code, cmdUI);
}

LRESULT CMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MDINEXT:
        MDINext();
        return 0;
    case WM_MDITILE:
        MDITile(UINT(wParam));
        return 0;
    case WM_MDICASCADE:
        MDICascade();
        return 0;
    default:
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
}

void CMDIFrameWnd::OnClose() {
    // Asked first, so a refusal returns before this method has closed a document.
    if (AfxGetApp() && !AfxGetApp()->SaveAllModified())
        return;
    if (AfxGetApp())
        AfxGetApp()->CloseAllDocuments(FALSE);
    DestroyWindow();
}

// Children delete themselves in PostNcDestroy, so they must be made with new.
CMDIChildWnd::CMDIChildWnd() {
    m_bAutoDelete = TRUE;
}

QWidget* CMDIChildWnd::CreateWidget(QWidget*) {
    return new FrameWidget<QMdiSubWindow>(nullptr);
}

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent) {
    // Needs an MDI frame that has been through its own LoadFrame, since the area is made at the
    // end of it.
    m_mdiFrame = dynamic_cast<CMDIFrameWnd*>(parent ? parent : AfxGetMainWnd());
    if (!m_mdiFrame || !m_mdiFrame->GetMdiArea())
        return FALSE;
    if (!CFrameWnd::LoadFrame(resourceId, style, nullptr))
        return FALSE;
    auto* sub = static_cast<QMdiSubWindow*>(GetSafeWidget());
    // Closing must not delete the widget on its own; the frame object ends it through
    // DestroyWindow.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    m_mdiFrame->GetMdiArea()->addSubWindow(sub);
    return TRUE;
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG*) {
    // A child's accelerators are translated by its MDI frame (its table before the frame's own), after the
    // frame has seen the key: the frame may route keys elsewhere first.
    return FALSE;
}

void CMDIChildWnd::MDIActivate() {
    if (m_mdiFrame)
        m_mdiFrame->MDIActivate(this);
}

// The child's title is set before the frame's, which copies it into its brackets when the child is
// maximised.
void CMDIChildWnd::OnUpdateFrameTitle(BOOL) {
    if (GetSafeWidget())
        if (CDocument* document = GetActiveDocument())
            GetSafeWidget()->setWindowTitle(toQt(document->GetTitle()));
    if (m_mdiFrame)
        m_mdiFrame->OnUpdateFrameTitle(TRUE);
}
