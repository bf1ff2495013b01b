// The main road offscreen: a signature image opened, Create inkmark, the trace, the symbol view with its
// preview, the timer, and the inkmark's TrueType font written into a temporary file and removed again.
#include "corvane/editor/bmp_doc.h"
#include "corvane/editor/bmp_view.h"
#include "corvane/editor/progress_windows.h"
#include "corvane/editor/resource_ids.h"
#include "corvane/editor/zarn_sym_edit_doc.h"
#include "corvane/editor/zarn_sym_edit_view.h"
#include "corvane/testing/scripted_runner.h"
#include "editor_fixture.h"

namespace corvane::testing {
namespace {

class Road : public EditorTest {};

TEST_F(Road, CreateInkmarkFromTheBitmapViewTracesBuildsThePreviewAndWritesTheFont) {
    const std::filesystem::path image = Signature("signature.bmp");
    ScriptedRunner runner;
    runner.ExpectFile(image.string());
    ASSERT_TRUE(frame->RouteCommand(ID_FILE_OPEN));
    ASSERT_NE(app->GetBitmapDocument(), nullptr);
    EXPECT_EQ(app->GetBitmapDocument()->GetTitle(), "signature- Bitmap View");
    CBMPView* view = dynamic_cast<CBMPView*>(frame->GetActiveFrame()->GetActiveView());
    ASSERT_NE(view, nullptr);

    ASSERT_TRUE(frame->RouteCommand(ID_CREATE_INKMARK));
    ASSERT_NE(app->GetSymbolDocument(), nullptr);
    EXPECT_NE(app->GetCurrentSymbol(), nullptr);
    EXPECT_TRUE(app->IsPreviewValid());
    EXPECT_GT(app->GetInkmarkDrawing().GetContourCount(), 0u);
    EXPECT_TRUE(view->IsCreateInkmarkPending());
    EXPECT_EQ(frame->GetVectorizeProgress()->GetSafeWidget(), nullptr) << "closed after the build";

    RunEvents(3000,
              [&] { return !view->IsCreateInkmarkPending() && frame->GetFontProgress()->GetCounter() > 0; });
    EXPECT_FALSE(view->IsCreateInkmarkPending());
    EXPECT_GT(frame->GetFontProgress()->GetCounter(), 0) << "the font was built";
    EXPECT_EQ(frame->GetFontProgress()->GetSafeWidget(), nullptr);
    EXPECT_TRUE(TempFiles().empty()) << TempFiles().front();
    EXPECT_TRUE(runner.Done());
}

} // namespace
} // namespace corvane::testing
