// A module that carries its own copy of the UI layer shares the process's modal runner and window handles
// with the program, so a program's script answers what a loaded control shows, and a window handle means
// the same window on both sides.
#include "corvane/base/module.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/wnd.h"

#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define CHECKS_LEAKS 1
#endif

namespace {

template <class F> F* pluginFunction(const char* name) {
    static const HMODULE plugin = LoadLibraryA(UI_OWN_COPY_PLUGIN);
    EXPECT_NE(plugin, nullptr);
    return reinterpret_cast<F*>(GetProcAddress(plugin, name));
}

TEST(OwnCopyOfTheLayer, AsksTheProgramsRunner) {
    corvane::testing::ScriptedRunner runner;
    runner.ExpectMessageBox("from the module", IDCANCEL);
    EXPECT_EQ(pluginFunction<int(const char*)>("pluginMessageBox")("from the module"), IDCANCEL);

    CWnd owner;
    ASSERT_TRUE(owner.Create(nullptr, "owner", WS_VISIBLE, RECT{0, 0, 100, 50}, nullptr, 0));
    runner.ExpectMenu([](const corvane::ui::MenuRequest& request) {
        EXPECT_EQ(request.items.size(), 3u);
        EXPECT_EQ(request.items[0].text, "Sign");
        EXPECT_EQ(request.items[1].text, "");
        EXPECT_EQ(request.point.x, 3);
        return 512u;
    });
    EXPECT_EQ(pluginFunction<UINT(HWND)>("pluginMenu")(owner.GetSafeHwnd()), 512u);
    EXPECT_TRUE(runner.Done());
}

TEST(OwnCopyOfTheLayer, HandlesMeanTheSameWindowUntilItGoes) {
    auto* owner = new CWnd;
    ASSERT_TRUE(owner->Create(nullptr, "owner", WS_VISIBLE, RECT{0, 0, 100, 50}, nullptr, 0));
    const HWND handle = owner->GetSafeHwnd();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(owner->GetSafeHwnd(), handle);
    // The token fits a signed 32-bit argument.
    EXPECT_EQ(reinterpret_cast<HWND>(intptr_t(LONG(reinterpret_cast<intptr_t>(handle)))), handle);
    EXPECT_EQ(pluginFunction<QWidget*(HWND)>("pluginWidgetOf")(handle), owner->GetSafeWidget());

    const HWND child = pluginFunction<HWND(HWND)>("pluginMakeChild")(handle);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child, handle);
    CWnd* made = CWnd::FromHandle(child);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetSafeWidget()->parentWidget(), owner->GetSafeWidget());
    EXPECT_EQ(made->GetDlgCtrlID(), 7);

    delete owner; // takes the child with it
    EXPECT_EQ(CWnd::FromHandle(handle), nullptr);
    EXPECT_EQ(CWnd::FromHandle(child), nullptr);
    EXPECT_EQ(pluginFunction<QWidget*(HWND)>("pluginWidgetOf")(handle), nullptr);
    EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(uintptr_t(0x7654321))), nullptr);
}

// Whatever the module's copy made for its windows goes with them: memory that only the module still pointed
// at would be lost once it is unloaded.
TEST(OwnCopyOfTheLayer, LeavesNothingBehindWhenUnloaded) {
#ifndef CHECKS_LEAKS
    GTEST_SKIP() << "needs LeakSanitizer";
#else
    // The test's own handle, so that the module really goes whatever the loader keeps.
    void* plugin = dlopen(UI_UNLOADED_COPY_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    const auto openAndClose = reinterpret_cast<void (*)()>(dlsym(plugin, "pluginOpenAndCloseDialog"));
    ASSERT_NE(openAndClose, nullptr);
    openAndClose();
    ASSERT_EQ(dlclose(plugin), 0);
    ASSERT_EQ(dlopen(UI_UNLOADED_COPY_PLUGIN, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module is gone";
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

} // namespace
