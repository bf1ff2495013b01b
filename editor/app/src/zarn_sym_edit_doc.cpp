// The symbol document: opening it builds the session's working Zarn font from the point symbols.
#include "corvane/editor/zarn_sym_edit_doc.h"

#include "corvane/editor/editor_app.h"
#include "corvane/ui/cursor.h"

CZarnSymEditDoc::CZarnSymEditDoc() = default;

CZarnSymEditDoc::~CZarnSymEditDoc() {
    if (CEditorApp* app = GetEditorApp(); app && app->GetSymbolDocument() == this)
        app->SetSymbolDocument(nullptr);
}

BOOL CZarnSymEditDoc::OnOpenDocument(const char*) {
    CWaitCursor wait;
    CEditorApp* app = GetEditorApp();
    app->SetSymbolDocument(this);
    CEditSession& session = app->Session();
    // The previous font goes first; after a failed build the session has no font and no current symbol.
    if (!corvane::BuildSymbolDocumentFont(session.zarn, session.symbols, session.transform,
                                          *app->GetBitmapName()))
        return FALSE;
    m_size = app->GetBitmapSize();
    return TRUE;
}
