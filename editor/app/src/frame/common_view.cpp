// The editor's last steps: the symbol 'A' from the traced outlines, the TrueType font for a new inkmark,
// and the TrueType font saved as a file of the user's.
#include "frame/common_view.h"

#include "corvane/engine/crypt_data.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/file.h"
#include "corvane/outline/font_file.h"
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/ui/app.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/main_frame.h"

void CCommonView::BuildSymbolFromOutline() {
    CEditorEnvironment* editor = GetEditorEnvironment();
    const CTracedOutlineSet* outlines = editor->Session().outlines.get();
    if (!outlines)
        return;
    // A point symbol that cannot be made leaves the set as it was.
    corvane::BuildSymbolFromOutline(*outlines, editor->Session().transform, editor->Session().symbols);
    editor->OpenSymbolDocument();
}

void CCommonView::CreateInkmark(CSigShow drawing) {
    CEditorEnvironment* editor = GetEditorEnvironment();
    CMainFrame* frame = editor->GetMainFrame();
    if (frame)
        frame->OpenFontProgress();
    corvane::InkmarkFontFile font;
    {
        CWaitCursor wait;
        font = editor->Session().zarn.font ? corvane::WriteInkmarkFont(editor->Session().zarn.font, frame)
                                           : corvane::InkmarkFontFile{{}, {}, corvane::kFontBuildFailure};
    }
    if (frame)
        frame->CloseFontProgress();
    if (font.failure.empty()) {
        // The engine reads the font, runs the definitions sheet, makes the keys and writes the file the
        // user chose; it shows its own success and failures.
        CCryptData inkmark;
        if (!inkmark.Create(corvane::InkmarkTitle(font.fontName).c_str(), font.path.c_str(), drawing,
                            AfxGetApp()->m_pMainWnd))
            ShowInkmarkFailure(inkmark, AfxGetApp()->m_pMainWnd);
    } else {
        AfxMessageBox(font.failure.c_str(), MB_OK);
    }
    // The temporary font file goes whether or not the inkmark was made.
    if (!font.path.empty()) {
        try {
            CFile::Remove(font.path.c_str());
        } catch (const CException&) {
            // Left in the temp folder; nothing the user can act on.
        }
    }
}

void CCommonView::SaveTrueTypeFont(const CString& fileName, const CString& pathName) {
    CEditorEnvironment* editor = GetEditorEnvironment();
    CMainFrame* frame = editor->GetMainFrame();
    if (frame)
        frame->OpenFontProgress();
    std::string failure;
    {
        CWaitCursor wait;
        failure = editor->Session().zarn.font ? corvane::SaveTrueTypeFont(editor->Session().zarn.font,
                                                                          fileName.str(), pathName, frame)
                                              : std::string(corvane::kFontBuildFailure);
    }
    if (!failure.empty())
        AfxMessageBox(failure.c_str(), MB_OK);
    if (frame)
        frame->CloseFontProgress();
}
