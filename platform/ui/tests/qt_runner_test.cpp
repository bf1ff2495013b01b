// The program's runner: real Qt dialogs, answered here by a timer acting as the user.
#include "corvane/base/files.h"
#include "corvane/testing/display_keys.h"
#include "corvane/ui/app.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/data_exchange.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/help.h"
#include "corvane/ui/menu.h"
#include "corvane/ui/message_box.h"
#include "modal_actor.h"
#include "qt_bridge.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Runs message boxes, dialogs, choosers and a popup menu as real Qt widgets and checks what their
// blocking calls return. Each test first gives whenModalShows a callback and only then makes the
// blocking call, because the callback has to run while that call is still waiting. The callback
// inspects the widget, acts as the user and closes it, and captured locals carry what it saw back
// to the checks that follow. An ASSERT inside a callback leaves the callback alone, so the test
// goes on to check the returned value.
TEST(QtRunner, MessageBoxAnswersWithThePressedButton) {
    QWidget* shown = nullptr;
    whenModalShows([&shown](QWidget* modal) {
        shown = modal;
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text().toStdString(), "Save changes to Bitmap1?");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // MB_YESNOCANCEL orders its buttons Yes, No, Cancel, so MB_DEFBUTTON2 has to make No the
        // default one.
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(AfxMessageBox("Save changes to Bitmap1?", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
              IDNO);
    // Still null if the box was answered without the callback, so this shows that the answer came
    // from a real widget.
    EXPECT_NE(shown, nullptr);
}

// A style that asks dialog buttons for the pictures of their roles, as some desktops' themes do.
class ButtonPicturesStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Answers 1 for the one hint that makes a dialog button box put icons on its buttons. Every
    // other hint goes to the wrapped style, so the rest of the look stays as it was.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

TEST(QtRunner, MessageBoxButtonsCarryOnlyTheirTexts) {
    corvane::ui::EnsureApplication();
    // setStyle takes ownership and deletes the style it replaces, so the name is kept instead of
    // the pointer. A fresh style is created from it twice: as the base of the proxy and to restore
    // the look at the end.
    const QString previous = QApplication::style()->name();
    QApplication::setStyle(new ButtonPicturesStyle(QStyleFactory::create(previous)));
    bool looked = false;
    whenModalShows([&looked](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // The box's own picture has to be there while the buttons have none; a box without any
        // pictures would pass the loop below for the wrong reason.
        EXPECT_FALSE(box->iconPixmap().isNull()) << "the box shows its information picture";
        for (QAbstractButton* button : box->buttons())
            EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString() << " carries a picture";
        // Set after the loop, so the last check of the test fails when the callback never ran or
        // left early at the cast.
        looked = true;
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(AfxMessageBox("Inkmark has been created successfully.", MB_OK | MB_ICONINFORMATION), IDOK);
    // The style belongs to the whole process, so it is put back for the tests that run after this
    // one.
    QApplication::setStyle(QStyleFactory::create(previous));
    EXPECT_TRUE(looked);
}

// A dialog with one edit field, OK and Cancel, built from a template in memory instead of a
// resource. Tests type into control 1035 and read factor afterwards, with DoDataExchange as the
// link between the two.
class AmountDialog : public CDialog {
public:
    AmountDialog()
        : CDialog(
              DialogTemplate{233,
                             "Separation factor",
                             150,
                             60,
                             {{1035, ControlKind::Edit, "", 7, 7, 60, 14, WS_TABSTOP},
                              {IDOK, ControlKind::DefPushButton, "OK", 40, 40, 50, 14, WS_TABSTOP},
                              {IDCANCEL, ControlKind::PushButton, "Cancel", 95, 40, 50, 14, WS_TABSTOP}}}) {}
    // The range check follows the exchange of the same field because it tests the member that the
    // exchange has just filled. On OK the text 4.5 becomes factor 4.5, which lies within 0 to 10,
    // so the dialog may close.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 1035, factor);
        DDV_MinMaxFloat(dx, factor, 0.0f, 10.0f);
    }
    float factor = 0;
};

TEST(QtRunner, ModalDialogRunsUntilItsOkEndsIt) {
    AmountDialog dialog;
    whenModalShows([&dialog](QWidget* modal) {
        EXPECT_EQ(modal, dialog.GetSafeWidget());
        dialog.GetDlgItem(1035)->SetWindowText("4.5");
        // Clicking the real button takes the path that runs the data exchange before the modal
        // loop ends; ending the dialog directly would leave factor at 0.
        qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK)->GetSafeWidget())->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(dialog.factor, 4.5f);
    EXPECT_EQ(dialog.GetSafeWidget(), nullptr) << "the window is gone once DoModal returns";
}

TEST(QtRunner, ModalDialogWithoutParentBelongsToTheMainWindowAndStaysInFrontOfIt) {
    CWinApp app("Editor");
    CWnd main;
    ASSERT_TRUE(main.Create(nullptr, "main", 0, RECT{0, 0, 400, 300}, nullptr, 0));
    // AmountDialog names no parent, so the parent checked in the callback can only come from this
    // pointer.
    app.m_pMainWnd = &main;
    AmountDialog dialog;
    whenModalShows([&dialog, &main](QWidget* modal) {
        EXPECT_EQ(modal->parentWidget(), main.GetSafeWidget());
        // The main window shown while the dialog is open (as a start-up check does) leaves the dialog in
        // front and the one that takes input.
        main.ShowWindow(SW_SHOWMAXIMIZED);
        EXPECT_EQ(QApplication::activeModalWidget(), modal);
        EXPECT_TRUE(modal->isVisible());
        // Ends the loop with a given result and without a click, so the answer does not depend on
        // any button.
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Locals are destroyed in reverse order, main before app, so the pointer is cleared while both
    // still exist.
    app.m_pMainWnd = nullptr;
}

TEST(QtRunner, FileChooserHelpButtonOpensItsTopic) {
    whenModalShows([](QWidget* modal) {
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* help = buttons->button(QDialogButtonBox::Help);
        ASSERT_NE(help, nullptr);
        // The requests are kept in a shared list. Emptying it just before the click makes the
        // single entry checked below the one this click caused.
        corvane::ui::ClearHelpRequests();
        help->click();
        // Help is not an answer to the chooser, so it still has to be closed for DoModal to
        // return.
        qobject_cast<QDialog*>(modal)->reject();
    });
    // OFN_SHOWHELP asks for the Help button that the callback looks up. The filter is a list of
    // label and pattern pairs separated by bars and ended by two.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_SHOWHELP, "Text (*.txt)|*.txt||");
    dialog.m_nIDHelp = 12330;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(corvane::ui::HelpRequests().size(), 1u);
    EXPECT_EQ(corvane::ui::HelpRequests()[0].command, HELP_CONTEXT);
    EXPECT_EQ(corvane::ui::HelpRequests()[0].data, 12330u);
}

// The chooser's parts, found by name.
template <class Part> Part* ChooserPart(QWidget* chooser, const char* name) {
    // findChild matches type and object name together, so a part of another class gives null just
    // as a missing one does. The callers test for null before they use a part.
    return chooser->findChild<Part*>(QString::fromLatin1(name));
}

TEST(QtRunner, FileChooserHandsOverANameInAnyScriptAndShowsItAsItIs) {
    const std::filesystem::path folder = std::filesystem::path(std::getenv("TMPDIR")) /
                                         "\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b";
    std::filesystem::create_directories(folder);
    // The names cover Greek, Chinese and an emoji outside the Basic Multilingual Plane, which
    // takes two UTF-16 units in a QString and so shows whether surrogate pairs survive.
    for (const std::string name : {"\u039b\u03ad\u03be\u03b7.dmk", "\u7b7e\u540d.dmk", "\U0001F600.dmk"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder / name).string();
        // OFN_FILEMUSTEXIST needs a file behind the name, so it is created first. The temporary
        // stream closes at the end of this statement, before the chooser opens.
        std::ofstream(path) << "x";
        QString offered;
        whenModalShows([&](QWidget* chooser) {
            const auto* lookIn = ChooserPart<QLineEdit>(chooser, "lookIn");
            const auto* fileName = ChooserPart<QLineEdit>(chooser, "fileName");
            // A missing part leaves offered empty, and the comparison with path below then reports
            // it.
            if (lookIn && fileName)
                offered = lookIn->text() + QLatin1Char('/') + fileName->text();
            // The window has to take keys before Return is pressed. If either step fails, reject
            // ends the modal loop, so the test fails on the result instead of waiting forever.
            if (!corvane::testing::AwaitKeys(chooser->windowHandle()) ||
                !corvane::testing::PressKey(Qt::Key_Return))
                qobject_cast<QDialog*>(chooser)->reject();
        });
        // The name proposed is shown as itself and chosen with Return.
        CFileDialog dialog(TRUE, nullptr, corvane::ansiPath(path).c_str(), OFN_FILEMUSTEXIST,
                           "Inkmarks (*.dmk)|*.dmk||");
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // The text shown is compared with the path the file was created under, while what
        // CFileDialog takes and returns is in the form ansiPath gives.
        EXPECT_EQ(offered.toStdString(), path);
        EXPECT_EQ(dialog.GetPathName(), corvane::ansiPath(path));
        EXPECT_EQ(dialog.GetFileName(), corvane::ansiPath(name));
    }
}

// A name that is not UTF-8 is listed (its bytes that are no text shown as a replacement character) and
// opened as itself; each filter is shown once with its patterns, and it keeps other files out of the list.
TEST(QtRunner, FileChooserListsAndOpensANameThatIsNotUtf8) {
    const std::string folder = std::string(std::getenv("TMPDIR")) + "/names";
    std::filesystem::create_directories(folder + "/sub");
    // Byte E9 starts a three-byte UTF-8 sequence, but a full stop follows it, so the name is not
    // valid UTF-8 and the list shows one replacement character in its place.
    const std::string latin1 = folder + "/caf\xe9.bmp";
    // Each file holds its own path as content, so reading the chosen file back tells which one was
    // really opened.
    for (const std::string& file : {latin1, folder + "/plain.bmp", folder + "/notes.txt"})
        std::ofstream(file) << file;
    std::vector<std::string> types, listed;
    whenModalShows([&](QWidget* chooser) {
        auto* fileType = ChooserPart<QComboBox>(chooser, "fileType");
        auto* entries = ChooserPart<QListWidget>(chooser, "entries");
        if (!fileType || !entries) {
            ADD_FAILURE() << "the chooser has no file type list or no list of entries";
            qobject_cast<QDialog*>(chooser)->reject();
            return;
        }
        for (int index = 0; index < fileType->count(); ++index)
            types.push_back(fileType->itemText(index).toStdString());
        for (int row = 0; row < entries->count(); ++row)
            listed.push_back(entries->item(row)->text().toStdString());
        const auto found = entries->findItems(QStringLiteral("caf\uFFFD.bmp"), Qt::MatchExactly);
        if (found.isEmpty() || !corvane::testing::AwaitKeys(chooser->windowHandle())) {
            qobject_cast<QDialog*>(chooser)->reject();
            return;
        }
        // visualItemRect gives its rectangle in viewport coordinates, so the click is sent to the
        // viewport and not to the list itself.
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {},
                          entries->visualItemRect(found.front()).center());
        // The entry is chosen from the list and its name is never typed, since the replacement
        // character no longer tells which byte it stands for.
        corvane::testing::PressKey(Qt::Key_Return);
    });
    CFileDialog dialog(TRUE, "bmp", nullptr, OFN_FILEMUSTEXIST,
                       "Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*||");
    const std::string initialFolder = corvane::ansiPath(folder);
    // The structure holds only a pointer, so initialFolder is a named local that outlives DoModal.
    dialog.m_ofn.lpstrInitialDir = initialFolder.c_str();
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(types, (std::vector<std::string>{"Bitmap Files (*.bmp)", "All Files (*.*)"}));
    // The first filter is in force, so notes.txt is missing, while the folder sub is listed
    // whatever the filter and comes before the files.
    EXPECT_EQ(listed, (std::vector<std::string>{"sub", "caf\uFFFD.bmp", "plain.bmp"}));
    EXPECT_EQ(corvane::fileSystemPath(dialog.GetPathName()), latin1);
    std::ifstream opened(corvane::fileSystemPath(dialog.GetPathName()));
    std::string content;
    std::getline(opened, content);
    EXPECT_EQ(content, latin1) << "the file itself opens";
}

// The font chooser opens on the font it is given, style included, and OK without a change changes nothing,
// whatever the size (the test's fonts have no slanted face to open on for the italic one).
TEST(QtRunner, FontChooserOpensOnItsFontAndOkWithoutAChangeChangesNothing) {
    struct Case {
        LONG height, weight;
        BYTE italic;
    };
    // A negative lfHeight is a character height in pixels. At 96 dots per inch -14 is 10.5 points
    // and -18 is 13.5, so whole point sizes would not do: 10.5 rounded to 11 is 14.67 pixels and
    // would come back as -15.
    for (const Case& given :
         {Case{-15, FW_NORMAL, 0}, Case{-14, FW_NORMAL, 0}, Case{-15, FW_BOLD, 0}, Case{-18, FW_NORMAL, 1}}) {
        // Zeroed in full, including the bytes behind the face name, because the structures are
        // compared byte by byte at the end.
        LOGFONT font{};
        std::strcpy(font.lfFaceName, "Arial");
        font.lfHeight = given.height;
        font.lfWeight = given.weight;
        font.lfItalic = given.italic;
        QFont opened;
        whenModalShows([&opened](QWidget* modal) {
            auto* chooser = qobject_cast<QFontDialog*>(modal);
            ASSERT_NE(chooser, nullptr);
            opened = chooser->currentFont();
            if (!corvane::testing::AwaitKeys(chooser->windowHandle()) ||
                !corvane::testing::PressKey(Qt::Key_Return))
                chooser->reject();
        });
        CFontDialog dialog(&font, CF_SCREENFONTS | CF_EFFECTS);
        ASSERT_EQ(dialog.DoModal(), IDOK) << given.height;
        EXPECT_EQ(opened.bold(), given.weight == FW_BOLD) << given.height << " opened on its weight";
        if (!given.italic)
            EXPECT_FALSE(opened.italic()) << given.height << " opened slanted";
        LOGFONT chosen{};
        dialog.GetCurrentFont(&chosen);
        EXPECT_EQ(std::memcmp(&chosen, &font, sizeof font), 0) << given.height << " came back changed";
    }
}

TEST(QtRunner, PopupMenuPostsTheChosenCommandToItsOwner) {
    // Remembers the id of the last command it received. For a menu command the high word of wParam
    // is 0, so the whole value is the id.
    class Owner : public CWnd {
    public:
        BOOL OnCommand(WPARAM wParam, LPARAM) override {
            command = UINT(wParam);
            return TRUE;
        }
        UINT command = 0;
    } owner;
    ASSERT_TRUE(owner.Create(nullptr, "owner", WS_VISIBLE, RECT{0, 0, 100, 50}, nullptr, 0));
    whenModalShows([](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 3);
        EXPECT_TRUE(actions[1]->isSeparator());
        EXPECT_EQ(actions[2]->text().toStdString(), "About");
        actions[2]->trigger();
        // Triggering an action from code does not close its menu, so the menu is closed here to
        // let TrackPopupMenu return.
        menu->close();
    });
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 500, "Sign the document");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 512, "About");
    // Without TPM_RETURNCMD the result only tells that the call succeeded; the chosen id travels
    // to the owner as a command.
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, &owner));
    EXPECT_EQ(owner.command, 0u) << "the command is posted, not sent";
    // The posted command waits in the event queue until events are processed, which is what turns
    // 0 into 512.
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.command, 512u);
}

} // namespace
