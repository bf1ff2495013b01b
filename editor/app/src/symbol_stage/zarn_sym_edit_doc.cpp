// The symbol document: opening it builds the session's working Zarn font from the point symbols.
#include "symbol_stage/zarn_sym_edit_doc.h"

#include "corvane/ui/cursor.h"
#include "frame/editor_environment.h"

CZarnSymEditDoc::CZarnSymEditDoc() = default;

CZarnSymEditDoc::~CZarnSymEditDoc() {
    if (CEditorEnvironment* editor = GetEditorEnvironment(); editor && editor->GetSymbolDocument() == this)
        editor->SetSymbolDocument(nullptr);
}

BOOL CZarnSymEditDoc::OnOpenDocument(const char*) {
    CWaitCursor wait;
    CEditorEnvironment* editor = GetEditorEnvironment();
    editor->SetSymbolDocument(this);
    CEditSession& session = editor->Session();
    // The previous font goes first; after a failed build the session has no font and no current symbol.
    if (!corvane::BuildSymbolDocumentFont(session.zarn, session.symbols, session.transform,
                                          *&editor->Session().bitmapName))
        return FALSE;
    m_size = CSize(editor->Session().bitmapWidth, editor->Session().bitmapHeight);
    return TRUE;
}
