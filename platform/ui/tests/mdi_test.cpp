// An MDI program with two document types: new, open, save, tile, next, command routing with updates,
// accelerators, the recent-file list, scrolling views, and a cancelled save prompt that keeps a document.
#include "corvane/base/files.h"
#include "corvane/base/strings.h"
#include "corvane/mfc/archive.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/app.h"
#include "corvane/ui/control_bars.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/doc_template.h"
#include "corvane/ui/document.h"
#include "corvane/ui/frame.h"
#include "corvane/ui/help.h"
#include "corvane/ui/view.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

namespace {

// Runs a small MDI editor through its user actions and checks documents, views, bars and settings
// afterwards. The Mdi fixture registers menu, accelerator and toolbar resources once, before a
// frame loads them by id; each test then gets its own EditorApp, which adds two document templates
// and creates the main frame. Commands enter through RouteCommand, menu entries or Qt events and
// can reach the active view and document. A ScriptedRunner answers dialogs, choosers and message
// boxes, and its expectations must be queued before the command that opens them. The recent-file
// list is kept in the profile and so outlasts one app object.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_BITMAP = 129;
constexpr UINT IDR_SYMBOL = 195;
constexpr UINT ID_INVERT = 32843;
constexpr UINT ID_ZOOM_IN = 32774;
constexpr UINT ID_INDICATOR_SIZE = 40007;
constexpr UINT ID_INDICATOR_ZOOM = 40006;

// Newlines divide a template's string into fields: "Bitmap" becomes the title Bitmap1 of a new
// document, "Bitmap Files (*.bmp)" the chooser's filter and ".bmp" the extension put on a bare
// name. In a command's string the part after the newline is the tooltip.
constexpr corvane::StringResource kStrings[] = {
    {IDR_MAINFRAME, "Corvane Editor"},
    {IDR_BITMAP, "\nBitmap\nBitmap\nBitmap Files (*.bmp)\n.bmp\nBitmap.Document\nBitmap Document"},
    {IDR_SYMBOL, "\nSymbol\nSymbol\nSymbol Files (*.zsy)\n.zsy\nSymbol.Document\nSymbol Document"},
    {ID_INVERT, "Invert the image\nInvert black - white "},
    {ID_ZOOM_IN, "Zoom in\nZoom in"},
    {ID_INDICATOR_SIZE, "SIZE"},
    {ID_INDICATOR_ZOOM, "ZOOM"},
};
const corvane::StringTable strings(kStrings);

// A file in the home folder as the recent files' menu shows it.
std::string InMenu(const std::string& path) {
    // HOME must be set, and the test folder under TMPDIR must lie inside it, or the check fails.
    // With HOME /home/u, /home/u/tmp/a.bmp becomes ~/tmp/a.bmp.
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(path.rfind(home + "/", 0), 0u) << path << " is not in the home folder";
    return "~" + path.substr(home.size());
}

class BitmapDoc : public CDocument {
public:
    BitmapDoc() { MapCommand(ID_INVERT, &BitmapDoc::OnInvert); }
    // Four bytes hold the value. A negative one goes through DWORD and back unchanged: -3 is
    // stored as 4294967293 and read as -3.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << DWORD(value);
        else {
            DWORD stored = 0;
            ar >> stored;
            value = int(stored);
        }
    }
    // Marks the document modified even when the value is 0 and stays 0, which is what the
    // save-prompt test relies on.
    void OnInvert() {
        value = -value;
        SetModifiedFlag();
    }
    int value = 0;
};

// Maps no command of its own, unlike BitmapDoc, and keeps no contents; the tests tell the two
// types apart by dynamic_cast.
class SymbolDoc : public CDocument {};

class PlainView : public CView {
public:
    // An update handler without a command handler: it is enough to let the toolbar button be
    // enabled or disabled through zoomAllowed.
    PlainView() { MapUpdate(ID_ZOOM_IN, &PlainView::OnUpdateZoomIn); }
    void OnLButtonDown(UINT flags, CPoint point) override {
        clicks.push_back(point);
        shifted = flags & MK_SHIFT;
    }
    std::vector<CPoint> clicks;
    bool shifted = false;
    void OnDraw(CDC* dc) override {
        RECT all;
        GetClientRect(&all);
        dc->FillSolidRect(&all, RGB(255, 255, 255));
    }
    void OnUpdateZoomIn(CCmdUI* ui) { ui->Enable(zoomAllowed); }
    bool zoomAllowed = false;
};

class ScrollingView : public CScrollView {
public:
    // The sizes come first, so the base class already has an extent to set its scroll bars by.
    // MM_TEXT makes one unit one pixel.
    void OnInitialUpdate() override {
        SetScrollSizes(MM_TEXT, CSize(2000, 1500));
        CScrollView::OnInitialUpdate();
    }
    void OnDraw(CDC* dc) override {
        CBrush red(RGB(255, 0, 0));
        // Drawn at document position 300, 200. After scrolling there it has to appear at pixel 0,
        // 0 of the view.
        RECT mark{300, 200, 310, 210};
        dc->FillRect(&mark, &red);
    }
    // Notes the code and passes it on; without the base call nothing would scroll.
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override {
        codes.push_back(code);
        CScrollView::OnVScroll(code, pos, bar);
    }
    std::vector<UINT> codes;
};

constexpr UINT IDC_VIEW_MODE = 1066;
constexpr UINT IDC_NEXT_MODE = 1067;

class MainFrame : public CMDIFrameWnd {
public:
    // Commands are mapped by id, the combo box by id and notification: its selection change
    // reaches the frame although the toolbar is its parent.
    MainFrame() {
        MapCommand(ID_HELP_FINDER, &MainFrame::OnHelpFinder);
        MapCommand(IDC_NEXT_MODE, &MainFrame::OnNextMode);
        MapControl(IDC_LINE_WIDTH, CBN_SELCHANGE, &MainFrame::OnLineWidth);
    }
    void OnNextMode() { outline.SetDlgItemText(IDC_VIEW_MODE, "Vertical Hints"); }
    // Sees every key and queued message before accelerators and handlers; may keep Ctrl+N to itself.
    BOOL PreTranslateMessage(MSG* msg) override {
        // Recorded before the Ctrl+N decision, so a key the frame keeps is in the list as well.
        seen.push_back(msg->message);
        // GetKeyState is negative while the key is down. TRUE ends the message here, so no
        // accelerator table, not even the child's, sees it.
        if (keepControlN && msg->message == WM_KEYDOWN && msg->wParam == 'N' && GetKeyState(VK_CONTROL) < 0)
            return TRUE;
        return CMDIFrameWnd::PreTranslateMessage(msg);
    }
    std::vector<UINT> seen;
    bool keepControlN = false;
    void OnLineWidth() { chosenWidth = lineWidth.GetCurSel(); }
    // Returning -1 reports that creation failed; LoadFrame then fails and InitInstance gives
    // FALSE.
    int OnCreate() override {
        // The leading separator is pane 0, where SetMessageText writes, which makes SIZE pane 1
        // and ZOOM pane 2.
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_SIZE, ID_INDICATOR_ZOOM};
        if (!toolBar.Create(this) || !toolBar.LoadToolBar(IDR_MAINFRAME))
            return -1;
        if (!statusBar.Create(this) || !statusBar.SetIndicators(indicators, 3))
            return -1;
        const DialogTemplate bar{200,
                                 "",
                                 70,
                                 60,
                                 {{int(IDC_VIEW_MODE), ControlKind::Static, "Outline view", 5, 5, 60, 10},
                                  {int(IDC_NEXT_MODE), ControlKind::PushButton, "Next", 5, 20, 60, 14}}};
        if (!outline.Create(this, bar, CBRS_ALIGN_LEFT | CBRS_TOOLTIPS, 200))
            return -1;
        return 0;
    }
    // A combo box takes the place of a toolbar button turned into a wide separator.
    void AddLineWidthBox() {
        // Item 1 is the separator after File New in the registered toolbar. Widening it to 100 has
        // to come before GetItemRect, which then returns the room for the combo box.
        toolBar.SetButtonInfo(1, IDC_LINE_WIDTH, TBBS_SEPARATOR, 100);
        RECT place;
        toolBar.GetItemRect(1, &place);
        // A combo box's height includes its open list, so the rectangle is stretched to 110 below
        // the button's top.
        place.bottom = place.top + 110;
        lineWidth.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, place, &toolBar,
                         IDC_LINE_WIDTH);
        for (const char* entry : {" 1 pixel line", " 3 pixel line", " 6 pixel line", " 9 pixel line"})
            lineWidth.AddString(entry);
    }
    static constexpr UINT IDC_LINE_WIDTH = 977;
    CDialogBar outline;
    CComboBox lineWidth;
    int chosenWidth = -1;
    CToolBar toolBar;
    CStatusBar statusBar;
};

class EditorApp : public CWinApp {
public:
    EditorApp() : CWinApp("CorvaEd") {}
    BOOL InitInstance() override {
        LoadStdProfileSettings(4);
        // Order counts: the tests take bitmap as template 0 and symbol as template 1, also in the
        // type chooser's list. The lambdas create document, child frame and view when a document
        // opens.
        AddDocTemplate(new CMultiDocTemplate(
            IDR_BITMAP, [] { return new BitmapDoc; }, [] { return new CMDIChildWnd; },
            [] { return new PlainView; }));
        AddDocTemplate(new CMultiDocTemplate(
            IDR_SYMBOL, [] { return new SymbolDoc; }, [] { return new CMDIChildWnd; },
            [] { return new ScrollingView; }));
        frame = new MainFrame;
        if (!frame->LoadFrame(IDR_MAINFRAME))
            return FALSE;
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        return TRUE;
    }
    MainFrame* frame = nullptr;
};

class Mdi : public ::testing::Test {
protected:
    // Once for the suite, since registrations are looked up by id and hold for each app object the
    // tests create.
    static void SetUpTestSuite() {
        corvane::ui::RegisterMenu(
            IDR_MAINFRAME, MenuTemplate{{{"&File",
                                          0,
                                          {{"&New\tCtrl+N", ID_FILE_NEW},
                                           {"&Open...\tCtrl+O", ID_FILE_OPEN},
                                           {"Recent File", ID_FILE_MRU_FILE1},
                                           {"", 0},
                                           {"E&xit", ID_APP_EXIT}}},
                                         {"&Image", 0, {{"&Invert", ID_INVERT}, {"Zoom &in", ID_ZOOM_IN}}}}});
        corvane::ui::RegisterAccelerators(IDR_MAINFRAME, {{FVIRTKEY | FCONTROL, 'N', WORD(ID_FILE_NEW)},
                                                          {FVIRTKEY, VK_F1, WORD(ID_HELP_FINDER)}});
        // An id of 0 stands for a separator, so the positions run 0 File New, 1 separator, 2 Zoom
        // in, 3 Invert.
        corvane::ui::RegisterToolBar(IDR_MAINFRAME, {{ID_FILE_NEW, 0, ID_ZOOM_IN, ID_INVERT}, {24, 22}});
        // The bitmap document's own table gives Ctrl+N another meaning while one is active.
        corvane::ui::RegisterAccelerators(IDR_BITMAP, {{FVIRTKEY | FCONTROL, 'N', WORD(ID_INVERT)}});
    }
    void SetUp() override {
        ASSERT_TRUE(app.InitInstance());
        frame = app.frame;
        // TMPDIR must be set. The folder is shared by the tests of this fixture and stays in place
        // between them.
        folder = std::filesystem::path(std::getenv("TMPDIR")) / "mdi";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The order is to destroy the window, close the documents, then delete the frame object,
        // which InitInstance made with new.
        if (app.m_pMainWnd)
            app.frame->DestroyWindow();
        app.CloseAllDocuments(TRUE);
        delete frame;
    }
    int children() const { return int(frame->GetChildren().size()); }
    // The File menu's first recent-file entry as the menu shows it when opened; null when there is none.
    QAction* FirstRecentFile() const {
        QMenu* file = frame->GetSafeWidget()->findChild<QMenuBar*>()->findChildren<QMenu*>().front();
        // The recent-file entries are filled in when the menu is about to show, so the signal is
        // sent by hand; without it the old entries would be read.
        emit file->aboutToShow();
        QAction* entry = nullptr;
        for (QAction* action : file->actions())
            if (action->text().startsWith("&1 "))
                entry = action;
        return entry;
    }
    // Goes through the template directly and so skips the chooser that File New shows when there
    // are two types. A null path asks for a new, untitled document.
    BitmapDoc* newBitmap() {
        return static_cast<BitmapDoc*>(app.GetDocTemplates()[0]->OpenDocumentFile(nullptr));
    }

    EditorApp app;
    MainFrame* frame = nullptr;
    std::filesystem::path folder;
};

TEST_F(Mdi, NewAsksForTheTypeAndOpensEachInItsOwnChild) {
    ScriptedRunner runner;
    // Two templates make File New ask; entry 1 is the symbol type, in the order InitInstance added
    // them.
    runner.ExpectDialog(30721, [](ScriptedDialog& d) {
        EXPECT_EQ(d.Count(30722), 2);
        d.Select(30722, 1);
        d.Click(IDOK);
    });
    EXPECT_TRUE(frame->RouteCommand(ID_FILE_NEW));
    ASSERT_EQ(children(), 1);
    EXPECT_EQ(frame->GetActiveDocument()->GetTitle(), "Symbol1");
    EXPECT_NE(dynamic_cast<SymbolDoc*>(frame->GetActiveDocument()), nullptr);

    newBitmap();
    ASSERT_EQ(children(), 2);
    EXPECT_EQ(frame->GetActiveDocument()->GetTitle(), "Bitmap1");

    const auto all = frame->GetChildren();
    for (const UINT how : {MDITILE_VERTICAL, MDITILE_HORIZONTAL}) {
        frame->SendMessage(WM_MDITILE, how);
        const QRect first = all[0]->GetSafeWidget()->geometry(), second = all[1]->GetSafeWidget()->geometry();
        EXPECT_FALSE(first.intersects(second)) << "tiled children do not overlap";
        EXPECT_FALSE(first.isEmpty());
        if (how == MDITILE_VERTICAL)
            EXPECT_TRUE(first.top() == second.top() && first.left() < second.left()) << "side by side";
        else
            EXPECT_TRUE(first.left() == second.left() && first.top() < second.top()) << "one above the other";
    }

    frame->SendMessage(WM_MDINEXT);
    EXPECT_EQ(frame->GetActiveDocument()->GetTitle(), "Symbol1");
    frame->MDICascade();
    EXPECT_EQ(children(), 2);
}

TEST_F(Mdi, SavedDocumentOpensAgainAndJoinsTheRecentFiles) {
    BitmapDoc* doc = newBitmap();
    doc->value = 7;
    doc->SetModifiedFlag();
    // No extension here: the template adds .bmp, hence the title mark.bmp and the check of path +
    // ".bmp" below.
    const std::string path = (folder / "mark").string();
    ScriptedRunner runner;
    // An untitled document has no path to save to, so File Save asks for one. The filter is that
    // of the document's own type.
    runner.ExpectFile([&](corvane::ui::FileRequest& request) {
        EXPECT_FALSE(request.open);
        EXPECT_EQ(request.filter, "Bitmap Files (*.bmp)|*.bmp||");
        request.chosenPath = path;
        return true;
    });
    EXPECT_TRUE(frame->RouteCommand(ID_FILE_SAVE));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "mark.bmp");
    EXPECT_TRUE(std::filesystem::exists(path + ".bmp"));
    // One entry means that nothing but mark.bmp was left in the folder by the save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
        << "no temporary file is left";
    EXPECT_TRUE(frame->RouteCommand(ID_FILE_CLOSE));
    EXPECT_EQ(children(), 0);

    runner.ExpectFile([&](corvane::ui::FileRequest& request) {
        EXPECT_TRUE(request.open);
        // File Open does not know the type yet, so its filter joins those of both templates and
        // adds all files; the .bmp file then has to open as a BitmapDoc.
        EXPECT_EQ(request.filter,
                  "Bitmap Files (*.bmp)|*.bmp|Symbol Files (*.zsy)|*.zsy|All Files (*.*)|*.*||");
        request.chosenPath = path + ".bmp";
        return true;
    });
    EXPECT_TRUE(frame->RouteCommand(ID_FILE_OPEN));
    auto* reopened = dynamic_cast<BitmapDoc*>(frame->GetActiveDocument());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->value, 7);
    ASSERT_EQ(app.m_pRecentFileList->GetCount(), 1);
    EXPECT_EQ((*app.m_pRecentFileList)[0], path + ".bmp");

    // The list is kept in the program's profile.
    CRecentFileList again(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
    // A second list with the same section and entry format reads what the first one wrote, apart
    // from the app's copy in memory.
    again.ReadList();
    ASSERT_EQ(again.GetCount(), 1);
    EXPECT_EQ(again[0], path + ".bmp");

    // Opening it again brings the open document forward instead of a second copy.
    EXPECT_EQ(app.OpenDocumentFile((path + ".bmp").c_str()), reopened);
    EXPECT_EQ(children(), 1);

    // The File menu lists it; choosing the entry opens it again once it is closed.
    EXPECT_TRUE(frame->RouteCommand(ID_FILE_CLOSE));
    QAction* entry = FirstRecentFile();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().toStdString(), "&1 " + InMenu(path + ".bmp"));
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_EQ(children(), 1);
    EXPECT_EQ(frame->GetActiveDocument()->GetPathName(), path + ".bmp");
}

// Whatever characters a name holds, the document is saved and opened under it, its window and the recent
// files show it as it is, and the profile keeps it as the chooser handed it over.
TEST_F(Mdi, NamesInAnyScriptSaveOpenAndShowAsThemselves) {
    // Cyrillic, Greek, Chinese, an emoji beyond 16 bits and an accented Latin letter. The last
    // fits the one-byte code page, the first four do not, so both ways of storing a name are run
    // through.
    const char* const names[] = {"\u041f\u0451\u0442\u0440", "\u039b\u03ad\u03be\u03b7", "\u6587\u6863",
                                 "\U0001F600", "caf\u00e9"};
    ScriptedRunner runner;
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        BitmapDoc* doc = newBitmap();
        doc->value = 5;
        // path is the name as the file system holds it. The document and the profile keep
        // ansiPath(path) instead, which is why the later comparisons differ.
        const std::string path = (folder / name).string() + ".bmp";
        runner.ExpectFile(path);
        ASSERT_TRUE(frame->RouteCommand(ID_FILE_SAVE));
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(std::filesystem::exists(path));
        ASSERT_TRUE(frame->RouteCommand(ID_FILE_CLOSE));

        runner.ExpectFile(path);
        ASSERT_TRUE(frame->RouteCommand(ID_FILE_OPEN));
        auto* reopened = dynamic_cast<BitmapDoc*>(frame->GetActiveDocument());
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->value, 5);
        EXPECT_EQ(reopened->GetPathName(), corvane::ansiPath(path));
        QWidget* child = frame->GetChildren().front()->GetSafeWidget();
        EXPECT_TRUE(child->windowTitle().startsWith(QString::fromStdString(name + ".bmp")))
            << child->windowTitle().toStdString();

        CRecentFileList stored(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
        stored.ReadList();
        // The list grows with the names up to its limit of four, so just a lower bound holds for
        // the count; the newest is entry 0.
        ASSERT_GE(stored.GetCount(), 1);
        EXPECT_EQ(stored[0], corvane::ansiPath(path));
        ASSERT_TRUE(frame->RouteCommand(ID_FILE_CLOSE));
        QAction* entry = FirstRecentFile();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text().toStdString(), "&1 " + InMenu(path));
        // Opening from the entry shows that the stored form leads back to the real file.
        entry->trigger();
        ASSERT_EQ(children(), 1);
        EXPECT_EQ(frame->GetActiveDocument()->GetPathName(), corvane::ansiPath(path));
        ASSERT_TRUE(frame->RouteCommand(ID_FILE_CLOSE));
    }
    // A name the code page can write is stored as its code-page bytes, as it always was.
    std::ifstream profile(std::filesystem::path(std::getenv("CORVANE_CONFIG_DIR")) / "CorvaEd.INI",
                          std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(profile), {});
    // The hex escape ends at the dot, which is no hex digit, so this is the one byte E9 and not
    // the two bytes UTF-8 uses.
    EXPECT_NE(text.find("caf\xE9.bmp"), std::string::npos);
    EXPECT_TRUE(runner.Done());
}

TEST_F(Mdi, CancelledSavePromptKeepsTheDocumentOpen) {
    BitmapDoc* doc = newBitmap();
    // Value 0 stays 0 here, but the document becomes modified, and that brings up the prompt.
    frame->RouteCommand(ID_INVERT);
    ASSERT_TRUE(doc->IsModified());
    ScriptedRunner runner;
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
        EXPECT_EQ(request.text, "Save changes to Bitmap1?");
        EXPECT_EQ(request.type & MB_TYPEMASK, MB_YESNOCANCEL);
        return IDCANCEL;
    });
    frame->GetChildren().front()->SendMessage(WM_CLOSE);
    EXPECT_EQ(children(), 1);
    EXPECT_EQ(frame->GetActiveDocument(), doc);

    // The document is still modified, so the second close asks again; No discards the change
    // without saving.
    runner.ExpectMessageBox("Save changes to Bitmap1?", IDNO);
    frame->GetChildren().front()->GetSafeWidget()->close(); // the child's own close button
    EXPECT_EQ(children(), 0);
    EXPECT_TRUE(app.GetDocTemplates()[0]->GetDocuments().empty());
}

TEST_F(Mdi, CommandsRouteToTheActiveDocumentAndUpdatesEnableThem) {
    ScriptedRunner runner;
    EXPECT_FALSE(frame->RouteCommand(ID_INVERT)) << "no document handles it yet";
    BitmapDoc* doc = newBitmap();
    doc->value = 3;
    EXPECT_TRUE(frame->RouteCommand(ID_INVERT));
    EXPECT_EQ(doc->value, -3);

    // Toolbar buttons follow the update handlers; without a handler a command is disabled.
    frame->OnIdleUpdateCmdUI();
    auto* bar = static_cast<QToolBar*>(frame->toolBar.GetSafeWidget());
    // Toolbar positions and Qt actions run in step, separators included, so the index of an id
    // finds its action.
    const auto button = [&](UINT id) { return bar->actions().at(frame->toolBar.CommandToIndex(id)); };
    EXPECT_TRUE(button(ID_INVERT)->isEnabled());
    EXPECT_FALSE(button(ID_ZOOM_IN)->isEnabled());
    static_cast<PlainView*>(frame->GetActiveFrame()->GetActiveView())->zoomAllowed = true;
    // Changing the flag alone does nothing to the button; the state is fetched anew in this pass.
    frame->OnIdleUpdateCmdUI();
    EXPECT_TRUE(button(ID_ZOOM_IN)->isEnabled());
    EXPECT_EQ(button(ID_INVERT)->toolTip().toStdString(), "Invert black - white ");

    // Status panes by id.
    EXPECT_EQ(frame->statusBar.CommandToIndex(ID_INDICATOR_ZOOM), 2);
    EXPECT_EQ(frame->statusBar.GetPaneText(1), "SIZE");
    frame->statusBar.SetPaneText(2, "200%");
    EXPECT_EQ(frame->statusBar.GetPaneText(2), "200%");
    frame->SetMessageText("Ready");
    EXPECT_EQ(frame->statusBar.GetPaneText(0), "Ready");
}

TEST_F(Mdi, ViewsReceiveTheMouse) {
    newBitmap();
    auto* view = static_cast<PlainView*>(frame->GetActiveFrame()->GetActiveView());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 34), QPointF(12, 34), Qt::LeftButton,
                      Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(view->GetSafeWidget(), &press);
    ASSERT_EQ(view->clicks.size(), 1u);
    EXPECT_EQ(view->clicks[0], CPoint(12, 34));
    EXPECT_TRUE(view->shifted);
    // The shift state is taken from the event's modifiers, since no real key is pressed here.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Mdi, DialogBarControlsSendCommandsToTheFrame) {
    EXPECT_EQ(frame->outline.GetDlgItem(IDC_VIEW_MODE)->GetWindowTextString(), "Outline view");
    static_cast<CButton*>(frame->outline.GetDlgItem(IDC_NEXT_MODE))->GetSafeWidget()->setFocus();
    qobject_cast<QAbstractButton*>(frame->outline.GetDlgItem(IDC_NEXT_MODE)->GetSafeWidget())->click();
    EXPECT_EQ(frame->outline.GetDlgItem(IDC_VIEW_MODE)->GetWindowTextString(), "Vertical Hints");
    frame->ShowControlBar(&frame->outline, FALSE, FALSE);
    EXPECT_FALSE(frame->outline.IsWindowVisible());
}

TEST_F(Mdi, ComboBoxOnAToolbarSendsItsChoiceToTheFrame) {
    frame->AddLineWidthBox();
    EXPECT_EQ(frame->toolBar.GetItemID(1), MainFrame::IDC_LINE_WIDTH);
    EXPECT_EQ(frame->lineWidth.GetCount(), 4);
    auto* combo = qobject_cast<QComboBox*>(frame->lineWidth.GetSafeWidget());
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(2);
    // Qt sends activated for the user's choices alone, so setCurrentIndex needs this signal after
    // it.
    emit combo->activated(2); // the user's pick
    EXPECT_EQ(frame->chosenWidth, 2);
    frame->lineWidth.SetCurSel(3); // a program's pick sends nothing
    EXPECT_EQ(frame->chosenWidth, 2);
}

TEST_F(Mdi, AcceleratorsRunTheirCommands) {
    corvane::ui::ClearHelpRequests();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame->GetSafeWidget();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(target, &f1);
    ASSERT_EQ(corvane::ui::HelpRequests().size(), 1u);
    EXPECT_EQ(corvane::ui::HelpRequests()[0].command, HELP_FINDER);

    ScriptedRunner runner;
    // No bitmap child is open, so the frame's own table applies and Ctrl+N means File New. Its
    // chooser appearing is the proof, which Done confirms.
    runner.ExpectDialog(30721, [](ScriptedDialog& d) { d.Click(IDCANCEL); });
    QKeyEvent controlN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier);
    QApplication::sendEvent(target, &controlN);
    EXPECT_TRUE(runner.Done());
}

TEST_F(Mdi, ScrollViewScrollsAndEndsEachScroll) {
    CDocument* doc = app.GetDocTemplates()[1]->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<ScrollingView*>(doc->GetViews().front());
    // The child window is made smaller than the 2000 by 1500 extent, so there is something to
    // scroll both ways.
    view->GetSafeWidget()->parentWidget()->resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->GetTotalSize(), CSize(2000, 1500));
    view->ScrollToPosition(POINT{300, 200});
    EXPECT_EQ(view->GetScrollPosition(), CPoint(300, 200));
    view->PaintIntoBuffer();
    EXPECT_EQ(view->BackBuffer().pixel(0, 0), qRgb(255, 0, 0)) << "drawing follows the scroll position";
    const QSize client = view->GetPaintWidget()->size();
    // The furthest position is the extent less the visible part: a client 380 wide would allow
    // 1620.
    EXPECT_EQ(view->GetScrollLimit(SB_HORZ), 2000 - client.width());
    EXPECT_EQ(view->GetScrollLimit(SB_VERT), 1500 - client.height());

    auto* area = static_cast<QAbstractScrollArea*>(view->GetSafeWidget());
    // One step of the bar has to arrive as two calls, the line down and then the end of the
    // scroll.
    area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->codes.size(), 2u);
    EXPECT_EQ(view->codes[0], SB_LINEDOWN);
    EXPECT_EQ(view->codes[1], SB_ENDSCROLL);
    EXPECT_GT(view->GetScrollPosition().y, 200);
}

// A BMP file of `colours.size()` cells of 4 x 3 pixels side by side, each of one colour.
std::vector<BYTE> CellsPicture(const std::vector<QColor>& colours) {
    // Cell i covers the columns 4i to 4i + 3; three colours make a picture 12 wide.
    QImage image(int(4 * colours.size()), 3, QImage::Format_RGB32);
    for (size_t i = 0; i < colours.size(); ++i)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                image.setPixelColor(int(4 * i) + x, y, colours[i]);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

TEST_F(Mdi, ToolbarButtonsShowTheirCellsOfThePictureAndTakeANewPicture) {
    // Static, so the bytes stay valid after the test, as the registrations are not taken back.
    static const std::vector<BYTE> first = CellsPicture({Qt::red, Qt::green, Qt::blue});
    static const std::vector<BYTE> second = CellsPicture({Qt::yellow, Qt::cyan, Qt::magenta});
    constexpr UINT IDB_FIRST = 301, IDB_SECOND = 302;
    corvane::ui::RegisterBitmapResource(IDB_FIRST, first);
    corvane::ui::RegisterBitmapResource(IDB_SECOND, second);
    // The separator has no cell: positions 0, 2 and 3 take cells 0, 1 and 2.
    corvane::ui::RegisterToolBar(IDB_FIRST, {{ID_FILE_NEW, 0, ID_ZOOM_IN, ID_INVERT}, {24, 22}});
    CToolBar bar;
    ASSERT_TRUE(bar.Create(frame));
    ASSERT_TRUE(bar.LoadToolBar(IDB_FIRST));
    // The icon is asked for at the cell's own 4 x 3 size, so no scaling mixes colours, and a
    // button without an icon gives an invalid colour.
    const auto colour = [&](UINT id) {
        auto* toolBar = static_cast<QToolBar*>(bar.GetSafeWidget());
        const QIcon icon = toolBar->actions().at(bar.CommandToIndex(id))->icon();
        return icon.isNull() ? QColor() : icon.pixmap(QSize(4, 3)).toImage().pixelColor(1, 1);
    };
    EXPECT_EQ(colour(ID_FILE_NEW), QColor(Qt::red));
    EXPECT_EQ(colour(ID_ZOOM_IN), QColor(Qt::green));
    EXPECT_EQ(colour(ID_INVERT), QColor(Qt::blue));
    // A button made a separator gives up its place, the others keep their cells.
    bar.SetButtonInfo(2, 977, TBBS_SEPARATOR, 60);
    ASSERT_TRUE(bar.LoadBitmap(IDB_SECOND));
    EXPECT_EQ(colour(ID_FILE_NEW), QColor(Qt::yellow));
    // Invert keeps cell 2. Counting the buttons left over would give it cell 1, which is cyan.
    EXPECT_EQ(colour(ID_INVERT), QColor(Qt::magenta));
    EXPECT_FALSE(bar.LoadBitmap(999)) << "no such picture";
    EXPECT_EQ(colour(ID_INVERT), QColor(Qt::magenta));

    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(IDB_FIRST));
    EXPECT_EQ(bitmap.GetSize(), CSize(12, 3));
    EXPECT_FALSE(CBitmap().LoadBitmap(999));
}

TEST_F(Mdi, ControlOnAToolbarTakesItsSeparatorsPlaceAndStaysThere) {
    frame->AddLineWidthBox();
    frame->GetSafeWidget()->resize(800, 600);
    frame->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    QWidget* combo = frame->lineWidth.GetSafeWidget();
    RECT place;
    frame->toolBar.GetItemRect(1, &place);
    const QRect onBar(combo->mapTo(frame->toolBar.GetSafeWidget(), QPoint(0, 0)), combo->size());
    EXPECT_EQ(onBar.left(), place.left);
    EXPECT_EQ(onBar.width(), 100);
    // Rebuilding the buttons keeps the control where it was.
    frame->toolBar.SetButtonInfo(3, ID_INVERT, TBBS_BUTTON, 2);
    QCoreApplication::processEvents();
    // The same widget, not a new one: a rebuild that made another would lose its entries and
    // selection.
    EXPECT_EQ(frame->lineWidth.GetSafeWidget(), combo);
    EXPECT_TRUE(combo->isVisibleTo(frame->toolBar.GetSafeWidget()));
    EXPECT_EQ(combo->mapTo(frame->toolBar.GetSafeWidget(), QPoint(0, 0)).x(), place.left);
}

TEST_F(Mdi, ViewMenuShowsAndHidesTheToolbarAndStatusBar) {
    frame->ShowWindow(SW_SHOW);
    for (const UINT id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        CWnd* bar = id == ID_VIEW_TOOLBAR ? static_cast<CWnd*>(&frame->toolBar) : &frame->statusBar;
        CCmdUI update(id);
        // A message with a CCmdUI asks for the state and runs nothing; the check mark says whether
        // the bar is shown.
        ASSERT_TRUE(frame->OnCmdMsg(id, 0, &update));
        EXPECT_EQ(update.m_nCheck, 1);
        EXPECT_TRUE(frame->RouteCommand(id));
        EXPECT_FALSE(bar->IsWindowVisible());
        CCmdUI after(id);
        frame->OnCmdMsg(id, 0, &after);
        EXPECT_EQ(after.m_nCheck, 0);
        frame->RouteCommand(id);
        EXPECT_TRUE(bar->IsWindowVisible());
    }
}

// The status font asks for narrow letters (an average width of 5 pixels); the panes' widths are measured
// from it, yet a pane never cuts the text the bar draws.
TEST_F(Mdi, StatusPanesHoldTheirTextInTheNarrowFontTheyAreMeasuredWith) {
    CFont narrow;
    // Height 14 and average width 5; the face may be replaced by another, hence the tolerance of 1
    // below.
    narrow.CreateFont(14, 5, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "MS Sans Serif");
    QImage scratch(1, 1, QImage::Format_RGB32);
    CDC measure(&scratch);
    measure.SelectObject(&narrow);
    TEXTMETRIC metrics{};
    measure.GetTextMetrics(&metrics);
    EXPECT_NEAR(metrics.tmAveCharWidth, 5, 1);

    frame->statusBar.SetFont(&narrow);
    const char* text = "File size: 47.00Kb";
    // The text has 18 characters, so with an average width of 5 this asks for 15 * 4 = 60 pixels,
    // less than the plain estimate of 18 * 5 = 90. The pane has to make room for the text all the
    // same.
    const int measured = (int(std::strlen(text)) - 3) * (metrics.tmAveCharWidth - 1);
    UINT id = 0, style = 0;
    int width = 0;
    frame->statusBar.GetPaneInfo(1, id, style, width);
    frame->statusBar.SetPaneInfo(1, id, style, measured);
    frame->statusBar.SetPaneText(1, text);
    auto* pane = frame->statusBar.GetSafeWidget()->findChildren<QLabel*>().at(1);
    ASSERT_EQ(pane->text(), text);
    EXPECT_GE(pane->width(), pane->fontMetrics().horizontalAdvance(text));
    EXPECT_LT(pane->fontMetrics().horizontalAdvance(text), 7 * int(std::strlen(text)))
        << "the letters are drawn at the width asked for";
    // GetPaneInfo has to return the width that was set, even where the label is drawn wider.
    frame->statusBar.GetPaneInfo(1, id, style, width);
    EXPECT_EQ(width, measured) << "the width asked for is kept";
}

TEST_F(Mdi, TheFrameSeesKeysBeforeAnyAcceleratorAndChildTablesComeFirst) {
    ScriptedRunner runner;
    BitmapDoc* doc = newBitmap();
    doc->value = 4;
    CView* view = frame->GetActiveFrame()->GetActiveView();
    view->SetFocus();
    QWidget* target = view->GetSafeWidget();
    QKeyEvent controlN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier);
    frame->keepControlN = true;
    QApplication::sendEvent(target, &controlN);
    EXPECT_EQ(doc->value, 4) << "the frame kept the key";
    frame->keepControlN = false;
    QApplication::sendEvent(target, &controlN);
    EXPECT_EQ(doc->value, -4) << "the child's table runs Invert, not the frame's File New";
    EXPECT_TRUE(runner.Done());
}

TEST_F(Mdi, QueuedMessagesPassTheFramesPreTranslation) {
    newBitmap();
    frame->seen.clear();
    constexpr UINT kFromInside = WM_USER + 100;
    frame->PostMessage(kFromInside);
    // The view is a different window, yet its queued message passes the frame as well. Two numbers
    // keep the messages apart.
    frame->GetActiveFrame()->GetActiveView()->PostMessage(kFromInside + 1);
    QCoreApplication::processEvents();
    EXPECT_NE(std::find(frame->seen.begin(), frame->seen.end(), kFromInside), frame->seen.end());
    EXPECT_NE(std::find(frame->seen.begin(), frame->seen.end(), kFromInside + 1), frame->seen.end());
}

TEST_F(Mdi, PrintSetupGoesThroughTheRunnerAndIsKept) {
    ScriptedRunner runner;
    runner.ExpectPrintSetup([](corvane::ui::PrintSetupRequest& request) {
        EXPECT_FALSE(request.landscape);
        request.landscape = true;
        request.printer = "PDF";
        return true;
    });
    app.OnFilePrintSetup();
    EXPECT_TRUE(app.m_printLandscape);
    EXPECT_EQ(app.m_printerName, "PDF");
    runner.ExpectPrintSetup([](corvane::ui::PrintSetupRequest& request) {
        EXPECT_TRUE(request.landscape);
        // Changed before cancelling, to show that the app takes over the request's values on true
        // alone.
        request.landscape = false;
        return false; // cancelled: nothing changes
    });
    app.OnFilePrintSetup();
    EXPECT_TRUE(app.m_printLandscape);
    EXPECT_TRUE(runner.Done());
}

} // namespace
