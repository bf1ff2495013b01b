// Windows looked up by handle as a host's windows are searched: children in order, matched by class in any
// case and by title, class names cut to the caller's buffer, and handles that outlive their windows.
#include "corvane/ui/window_search.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Checks the functions that take window handles against real CWnd objects. The first test builds a
// host with three children and runs a table of searches over them, then asks for class names of
// several lengths. The second keeps a handle beyond the end of its window and expects empty
// answers from it, using a private message whose answer only a living window gives.
constexpr UINT kQuestion = WM_USER + 7;

class AnsweringWindow : public CWnd {
public:
    // Answers 41 with 42, which is neither the 0 expected from a dead handle nor the number sent
    // in. All other messages go on to CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        return message == kQuestion ? LRESULT(wParam + 1) : CWnd::WindowProc(message, wParam, lParam);
    }
};

// The buffer is filled with FF bytes first, so a missing terminator makes strlen differ from the
// returned length. The size counts the terminator: 3 leaves room for Pa, and 1 for an empty
// string.
std::string classOf(HWND window, int size = 256) {
    std::string name(size_t(std::max(size, 1)), '\xFF');
    const int length = GetClassNameA(window, name.data(), size);
    EXPECT_EQ(length, int(std::strlen(name.c_str())));
    return name.substr(0, size_t(length));
}

TEST(WindowSearch, ChildrenAreFoundInOrderByClassAndTitle) {
    CWnd host, first, second, plain;
    ASSERT_TRUE(host.Create("Host", "Host", 0, RECT{0, 0, 100, 100}, nullptr, 0));
    ASSERT_TRUE(first.Create("Pane", "A", WS_CHILD, RECT{}, &host, 10));
    // Created between the two panes, so it comes second in the order of children although it is
    // declared last. A null class name still has to give it some class.
    ASSERT_TRUE(plain.Create(nullptr, nullptr, WS_CHILD, RECT{}, &host, 11));
    ASSERT_TRUE(second.Create("Pane", "B", WS_CHILD, RECT{}, &host, 12));
    const HWND parent = host.GetSafeHwnd();

    struct Case {
        HWND after;
        const char* className;
        const char* title;
        CWnd* expected;
    };
    // The search continues behind the child in after. From first, any class gives plain, but pane
    // skips it and gives second. Titles match exactly, so b finds nothing, and Host finds nothing
    // because a window is not its own child.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, &first},
        {first.GetSafeHwnd(), nullptr, nullptr, &plain},
        {plain.GetSafeHwnd(), nullptr, nullptr, &second},
        {second.GetSafeHwnd(), nullptr, nullptr, nullptr},
        {nullptr, "PANE", nullptr, &first},
        {first.GetSafeHwnd(), "pane", nullptr, &second},
        {nullptr, nullptr, "B", &second},
        {nullptr, "Pane", "b", nullptr},
        {nullptr, "Host", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const HWND found = FindWindowExA(parent, c.after, c.className, c.title);
        EXPECT_EQ(found, c.expected ? c.expected->GetSafeHwnd() : nullptr)
            << (c.className ? c.className : "-") << " " << (c.title ? c.title : "-");
    }
    // A null parent searches the top-level windows, where the host itself can be found.
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, "host", "Host"), parent);
    EXPECT_EQ(GetDlgCtrlID(second.GetSafeHwnd()), 12);

    EXPECT_EQ(classOf(first.GetSafeHwnd()), "Pane");
    EXPECT_EQ(classOf(first.GetSafeHwnd(), 3), "Pa");
    EXPECT_EQ(classOf(first.GetSafeHwnd(), 1), "");
    EXPECT_FALSE(classOf(plain.GetSafeHwnd()).empty()) << "every window has a class";
    host.DestroyWindow();
}

TEST(WindowSearch, AHandleOutlivedByItsWindowIsNoWindow) {
    // Gone with its object, or destroyed while its widget waits to be deleted.
    for (bool destroyed : {false, true}) {
        HWND handle = nullptr;
        {
            // The inner scope ends the object in both rounds while handle stays behind for the
            // checks below.
            AnsweringWindow window;
            ASSERT_TRUE(window.Create("Answering", nullptr, 0, RECT{0, 0, 10, 10}, nullptr, 3));
            handle = window.GetSafeHwnd();
            EXPECT_TRUE(IsWindow(handle));
            EXPECT_EQ(SendMessageA(handle, kQuestion, 41, 0), 42);
            if (destroyed) {
                window.DestroyWindow();
                EXPECT_FALSE(IsWindow(handle)) << "while its widget waits to be deleted";
            }
        }
        EXPECT_FALSE(IsWindow(handle)) << destroyed;
        EXPECT_EQ(SendMessageA(handle, kQuestion, 41, 0), 0);
        char name[8] = "x";
        EXPECT_EQ(GetClassNameA(handle, name, sizeof name), 0);
        EXPECT_EQ(GetDlgCtrlID(handle), 0);
        EXPECT_EQ(FindWindowExA(handle, nullptr, nullptr, nullptr), nullptr);
    }
    EXPECT_FALSE(IsWindow(nullptr));
}

} // namespace
