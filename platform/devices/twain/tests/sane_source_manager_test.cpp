// The source manager on SANE's "test" backend, configured privately (only that backend is probed): the
// protocol's calls from opening the manager to a native transfer, the user's choice of a source kept
// between runs, and frames that do not add up.
#include "corvane/base/module.h"
#include "corvane/base/registry.h"
#include "corvane/com/memory.h"
#include "corvane/devices/twain_source_manager.h"
#include "corvane/testing/private_sane.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/device_wait_pump.h"
#include "corvane/ui/wnd.h"
#include "packed_dib.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>

namespace {

using namespace corvane::twain;
using namespace corvane::twain::testing;
using corvane::testing::PrivateSane;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

// The application's window: it keeps the messages the source posts to it.
class ParentWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kSourceEventMessage)
            posted.push_back(MSG{GetSafeWidget(), message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::deque<MSG> posted;
};

class SaneManager : public ::testing::Test {
protected:
    void Open(const std::vector<std::string>& settings) {
        sane_.reset();
        sane_ = std::make_unique<PrivateSane>(settings);
        ASSERT_TRUE(parent_.Create(nullptr, "Editor", 0, RECT{0, 0, 100, 100}, nullptr, 0));
        library_ = LoadSourceManager();
        ASSERT_TRUE(library_);
        TW_HANDLE handle = &parent_;
        ASSERT_EQ(Manager(DAT_PARENT, MSG_OPENDSM, &handle), TWRC_SUCCESS);
    }
    void TearDown() override {
        if (library_) {
            Manager(DAT_PARENT, MSG_CLOSEDSM, nullptr);
            FreeSourceManager(*library_);
        }
    }
    TW_UINT16 Manager(TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
        return library_->entry(&application_, nullptr, DG_CONTROL, argument, message, data);
    }
    TW_UINT16 Source(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
        return library_->entry(&application_, &source_, group, argument, message, data);
    }
    void OpenDefaultSource() {
        source_ = TW_IDENTITY{};
        ASSERT_EQ(Manager(DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_SUCCESS);
        TW_USERINTERFACE ui{1, 0, &parent_};
        ASSERT_EQ(Source(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    }
    // Presses a button of the source's window and hands out what the source posted.
    TW_UINT16 Press(UINT button) {
        CWnd* window = CWnd::FindWindow(kSourceWindowClass, nullptr);
        EXPECT_NE(window, nullptr);
        if (!window)
            return MSG_NULL;
        window->SendMessage(WM_COMMAND, MAKEWPARAM(button, 0));
        for (int i = 0; i < 20 && parent_.posted.empty(); ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(parent_.posted.size(), 1u);
        if (parent_.posted.empty())
            return MSG_NULL;
        MSG msg = parent_.posted.front();
        parent_.posted.pop_front();
        TW_EVENT event{&msg, 0xFFFF};
        EXPECT_EQ(Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
        return event.TWMessage;
    }
    // One scan: the image as a packed DIB, or nothing; the transfer is ended either way.
    std::optional<std::vector<BYTE>> Scan(TW_UINT16 expected = TWRC_XFERDONE) {
        EXPECT_EQ(Press(kScanButtonId), MSG_XFERREADY);
        HGLOBAL handle = nullptr;
        EXPECT_EQ(Source(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), expected);
        TW_PENDINGXFERS pending{7, 0};
        EXPECT_EQ(Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
        EXPECT_EQ(pending.Count, 0);
        if (!handle)
            return std::nullopt;
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(handle));
        std::vector<BYTE> dib(bytes, bytes + GlobalSize(handle));
        GlobalUnlock(handle);
        GlobalFree(handle);
        return dib;
    }
    void CloseSource() {
        TW_USERINTERFACE ui{1, 0, &parent_};
        EXPECT_EQ(Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
        EXPECT_EQ(CWnd::FindWindow(kSourceWindowClass, nullptr), nullptr);
        EXPECT_EQ(Source(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_SUCCESS);
    }

    std::unique_ptr<PrivateSane> sane_;
    ParentWindow parent_;
    std::optional<SourceManagerLibrary> library_;
    TW_IDENTITY application_{};
    TW_IDENTITY source_{};
};

TEST_F(SaneManager, SolidPicturesArriveAsAllInkOrNone) {
    for (const auto& [picture, allInk] : {std::pair{"Solid black", true}, std::pair{"Solid white", false}}) {
        SCOPED_TRACE(picture);
        TearDown();
        library_.reset();
        parent_.DestroyWindow();
        Open({std::string("test-picture=") + picture});
        OpenDefaultSource();
        EXPECT_EQ(std::string(source_.ProductName), "test:0");
        const auto dib = Scan();
        ASSERT_TRUE(dib);
        // 80 × 100 mm at 300 dpi.
        EXPECT_EQ(Read32(*dib, 4), 944u);
        EXPECT_EQ(Read32(*dib, 8), 1181u);
        EXPECT_EQ(InkCount(*dib), allInk ? 944 * 1181 : 0);
        CloseSource();
    }
}

TEST_F(SaneManager, GridKeepsItsRowOrder) {
    Open({"test-picture=Grid"});
    OpenDefaultSource();
    const auto dib = Scan();
    ASSERT_TRUE(dib);
    ASSERT_EQ(Read32(*dib, 8), 1181u);
    // The grid starts with a white square at the top left; its squares are 10 mm (118 pixels or so), and
    // its last line is a lone white line below a black square.
    EXPECT_FALSE(InkAt(*dib, 0, 0));
    EXPECT_FALSE(InkAt(*dib, 118, 0));
    EXPECT_TRUE(InkAt(*dib, 119, 0));
    EXPECT_TRUE(InkAt(*dib, 0, 119));
    EXPECT_TRUE(InkAt(*dib, 1179, 0));
    EXPECT_FALSE(InkAt(*dib, 1180, 0));
    // A second scan gives a second image.
    EXPECT_TRUE(Scan());
    CloseSource();
}

TEST_F(SaneManager, OnlyTheSourcesOwnMessagesAreItsEvents) {
    Open({});
    OpenDefaultSource();
    MSG other{parent_.GetSafeWidget(), WM_KEYDOWN, 'A', 0};
    TW_EVENT event{&other, 0xFFFF};
    EXPECT_EQ(Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    EXPECT_EQ(event.TWMessage, MSG_NULL);
    MSG early{parent_.GetSafeWidget(), kSourceEventMessage, 0, 0}; // nothing queued yet
    EXPECT_EQ(Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    (void)early;
    MSG inside{CWnd::FindWindow(kSourceWindowClass, nullptr)->GetSafeWidget(), WM_KEYDOWN, 'A', 0};
    event = TW_EVENT{&inside, 0xFFFF};
    EXPECT_EQ(Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
    EXPECT_EQ(event.TWMessage, MSG_NULL);
    // No transfer before the source said it is ready.
    HGLOBAL handle = nullptr;
    EXPECT_EQ(Source(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_FAILURE);
    EXPECT_EQ(Press(kCloseButtonId), MSG_CLOSEDSREQ);
    CloseSource();
}

TEST_F(SaneManager, ChosenSourceIsTheDefaultFromThenOn) {
    Open({});
    TW_IDENTITY identity{};
    ASSERT_EQ(Manager(DAT_IDENTITY, MSG_GETDEFAULT, &identity), TWRC_SUCCESS);
    EXPECT_EQ(std::string(identity.ProductName), "test:0");
    {
        ScriptedRunner runner;
        runner.ExpectDialog(kSelectSourceDialogId, [](ScriptedDialog& d) {
            EXPECT_EQ(d.Count(kSourceListId), 2);
            EXPECT_EQ(d.Selection(kSourceListId), 0);
            d.Click(IDCANCEL);
        });
        runner.ExpectDialog(kSelectSourceDialogId, [](ScriptedDialog& d) {
            d.Select(kSourceListId, 1);
            d.Click(IDOK);
        });
        EXPECT_EQ(Manager(DAT_IDENTITY, MSG_USERSELECT, &identity), TWRC_CANCEL);
        ASSERT_EQ(Manager(DAT_IDENTITY, MSG_USERSELECT, &identity), TWRC_SUCCESS);
        EXPECT_EQ(std::string(identity.ProductName), "test:1");
        EXPECT_TRUE(runner.Done());
    }
    // The choice is kept in the registry, so a new session of the manager opens it by default.
    Manager(DAT_PARENT, MSG_CLOSEDSM, nullptr);
    FreeSourceManager(*library_);
    library_ = LoadSourceManager();
    ASSERT_TRUE(library_);
    TW_HANDLE handle = &parent_;
    ASSERT_EQ(Manager(DAT_PARENT, MSG_OPENDSM, &handle), TWRC_SUCCESS);
    OpenDefaultSource();
    EXPECT_EQ(std::string(source_.ProductName), "test:1");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kScannerKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    char value[32] = {};
    DWORD size = sizeof value;
    EXPECT_EQ(
        RegQueryValueExA(key, kScannerSourceValue, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
        ERROR_SUCCESS);
    EXPECT_STREQ(value, "test:1");
    RegCloseKey(key);
    CloseSource();
}

// How the backend delivers a frame: in small pieces, with wasted bytes at the end of each line, or with a
// length it does not know before the end. (A backend failing part of the way is read in
// sane_source_test.cpp.)
TEST_F(SaneManager, FramesArriveWholeInWhateverPiecesTheBackendSends) {
    for (const char* setting : {"read-limit=true", "ppl-loss=7", "hand-scanner=true"}) {
        SCOPED_TRACE(setting);
        TearDown();
        library_.reset();
        parent_.DestroyWindow();
        Open({setting});
        OpenDefaultSource();
        const auto dib = Scan();
        ASSERT_TRUE(dib);
        EXPECT_EQ(InkCount(*dib), int(Read32(*dib, 4) * Read32(*dib, 8)));
        CloseSource();
    }
}

TEST_F(SaneManager, SequenceErrorsFail) {
    Open({});
    TW_HANDLE handle = &parent_;
    EXPECT_EQ(Manager(DAT_PARENT, MSG_OPENDSM, &handle), TWRC_FAILURE); // already open
    source_ = TW_IDENTITY{};
    std::strcpy(source_.ProductName, "test:9");
    EXPECT_EQ(Manager(DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_FAILURE); // no such device
    OpenDefaultSource();
    TW_IDENTITY second{};
    EXPECT_EQ(Manager(DAT_IDENTITY, MSG_OPENDS, &second), TWRC_FAILURE);              // one source at a time
    EXPECT_EQ(Source(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_FAILURE); // still enabled
    EXPECT_EQ(Manager(DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_FAILURE);              // source still open
    TW_IDENTITY stranger = source_;
    stranger.Id += 100;
    TW_USERINTERFACE ui{1, 0, &parent_};
    EXPECT_EQ(library_->entry(&application_, &stranger, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui),
              TWRC_FAILURE);
    CloseSource();
}

// The search for devices runs beside the program's windows, which go on painting and keeping time while it
// lasts, and choosing a source waits for one search only.
TEST(SlowScannerSearch, KeepsTheWindowsAliveAndIsMadeOncePerOpening) {
    InstallDeviceWaitPump();
    ParentWindow parent;
    ASSERT_TRUE(parent.Create(nullptr, "Editor", 0, RECT{0, 0, 100, 100}, nullptr, 0));
    SaneSourceManagerLoader slow(CORVANE_SLOW_SANE);
    SourceManagerLoader* previous = SetSourceManagerLoader(&slow);
    const std::optional<SourceManagerLibrary> library = LoadSourceManager();
    ASSERT_TRUE(library);
    const auto searches =
        reinterpret_cast<int (*)()>(GetProcAddress(HMODULE(library->handle), "slow_sane_searches"));
    ASSERT_NE(searches, nullptr);
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(50);
    TW_IDENTITY application{};
    const auto manager = [&](TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
        return library->entry(&application, nullptr, DG_CONTROL, argument, message, data);
    };
    TW_HANDLE handle = &parent;
    ASSERT_EQ(manager(DAT_PARENT, MSG_OPENDSM, &handle), TWRC_SUCCESS);
    TW_IDENTITY identity{};
    EXPECT_EQ(manager(DAT_IDENTITY, MSG_GETDEFAULT, &identity), TWRC_FAILURE) << "no scanner";
    EXPECT_EQ(manager(DAT_IDENTITY, MSG_USERSELECT, &identity), TWRC_FAILURE);
    EXPECT_EQ(searches(), 1) << "one search for the choice";
    EXPECT_GE(ticks, 5) << "the timers ran while the library searched";
    EXPECT_EQ(manager(DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_SUCCESS);
    FreeSourceManager(*library);
    SetSourceManagerLoader(previous);
}

TEST(SaneLoader, MissingLibraryLoadsNothing) {
    SaneSourceManagerLoader missing("libsane-that-is-not-there.so.1");
    SourceManagerLoader* previous = SetSourceManagerLoader(&missing);
    EXPECT_FALSE(LoadSourceManager());
    SetSourceManagerLoader(previous);
}

} // namespace
