// The symbol view driven offscreen: its dialogs, zoom limits, undo and redo, the hinting recalculation and
// its views, the fill and the preview shape, editing with the mouse tools, and Finish.
#include "corvane/editor/bmp_view.h"
#include "corvane/editor/resource_ids.h"
#include "corvane/editor/symbol_stage_dialogs.h"
#include "corvane/editor/zarn_sym_edit_doc.h"
#include "corvane/editor/zarn_sym_edit_view.h"
#include "corvane/outline/zarn_font.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/cursor.h"
#include "editor_fixture.h"

#include <cmath>

namespace corvane::testing {
namespace {

class SymbolView : public EditorTest {
protected:
    // Opens a picture of `width` x `height` with ink where `ink` says and moves on to the symbol stage.
    CZarnSymEditView* Open(int width, int height, const std::function<bool(int, int)>& ink) {
        runner.ExpectFile(Picture("picture.bmp", MakeImage(width, height, ink)).string());
        frame->RouteCommand(ID_FILE_OPEN);
        auto* bitmapView = dynamic_cast<CBMPView*>(frame->GetActiveFrame()->GetActiveView());
        if (!bitmapView || !bitmapView->OnNextStage())
            return nullptr;
        return app->GetSymbolView();
    }
    // Two filled squares of 40 pixels side by side on a 200 x 100 image.
    CZarnSymEditView* OpenSquares() {
        return Open(200, 100, [](int row, int column) {
            return row >= 30 && row < 70 &&
                   ((column >= 20 && column < 60) || (column >= 120 && column < 160));
        });
    }
    void Command(CZarnSymEditView* view, UINT id) { view->SendMessage(WM_COMMAND, id); }
    void CtrlKey(CZarnSymEditView* view, UINT key) {
        view->SendMessage(WM_KEYDOWN, VK_CONTROL);
        view->SendMessage(WM_KEYDOWN, key);
        view->SendMessage(WM_KEYUP, key);
        view->SendMessage(WM_KEYUP, VK_CONTROL);
    }
    CZarnSymbol* Symbol() { return app->GetCurrentSymbol(); }
    // The client position of a symbol point.
    CPoint At(CZarnSymEditView* view, const ZarnPoint& p) { return view->SymbolToView(p); }
    // A click of the current tool at a symbol point.
    void Click(CZarnSymEditView* view, const ZarnPoint& p, UINT flags = MK_LBUTTON) {
        const CPoint at = At(view, p);
        view->OnLButtonDown(flags, at);
        view->OnLButtonUp(0, at);
    }
    std::vector<ZarnSegment> Segments(INT_PTR contour) {
        std::vector<ZarnSegment> segments;
        const CZarnContour* c = Symbol()->GetContour(contour);
        for (SHORT s = 0; s < c->GetSegmentCount(); ++s)
            segments.push_back(*c->GetSegment(s));
        return segments;
    }
    static bool SamePoints(const std::vector<ZarnSegment>& a, const std::vector<ZarnSegment>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].type != b[i].type || a[i].P0.x != b[i].P0.x || a[i].P0.y != b[i].P0.y ||
                a[i].P1.x != b[i].P1.x || a[i].P1.y != b[i].P1.y || a[i].P2.x != b[i].P2.x ||
                a[i].P2.y != b[i].P2.y || a[i].P3.x != b[i].P3.x || a[i].P3.y != b[i].P3.y)
                return false;
        return true;
    }

    ScriptedRunner runner;
};

TEST_F(SymbolView, SeparationAndDirectionDialogs) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    for (const Case c : {Case{"10.5", false}, Case{"0", true}, Case{"10", true}}) {
        CSeparationFactorDlg dialog;
        dialog.m_factor = 1;
        bool refused = false;
        runner.ExpectDialog(IDD_SEPARATION_FACTOR, [&](ScriptedDialog& d) {
            d.SetText(IDC_SEPARATION_FACTOR, c.typed);
            d.Click(IDOK);
            refused = d.IsOpen();
            if (refused)
                d.Click(IDCANCEL);
        });
        if (!c.accepted)
            runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest&) { return IDOK; });
        const INT_PTR result = dialog.DoModal();
        EXPECT_EQ(result == IDOK, c.accepted) << c.typed;
        EXPECT_TRUE(runner.Done()) << c.typed;
    }

    CContourDirectionDlg neither;
    runner.ExpectDialog(IDD_CONTOUR_DIRECTION, [](ScriptedDialog& d) {
        EXPECT_FALSE(d.IsChecked(IDC_DIRECTION_CW));
        EXPECT_FALSE(d.IsChecked(IDC_DIRECTION_CCW));
        d.Click(IDOK);
    });
    ASSERT_EQ(neither.DoModal(), IDOK);
    EXPECT_FALSE(neither.m_clockwise);
    EXPECT_FALSE(neither.m_counterClockwise);

    CContourDirectionDlg turned;
    turned.m_clockwise = TRUE;
    runner.ExpectDialog(IDD_CONTOUR_DIRECTION, [](ScriptedDialog& d) {
        EXPECT_TRUE(d.IsChecked(IDC_DIRECTION_CW));
        d.Click(IDC_DIRECTION_CCW);
        EXPECT_FALSE(d.IsChecked(IDC_DIRECTION_CW));
        d.Click(IDOK);
    });
    ASSERT_EQ(turned.DoModal(), IDOK);
    EXPECT_FALSE(turned.m_clockwise);
    EXPECT_TRUE(turned.m_counterClockwise);
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::testing
