// What the documents, the views and the frame's windows reach of the editor: the editing session (the
// image and its zoom, the traced outlines, the symbol and its font, the preview), the main frame with its
// bars and panes, the open documents and views of the two stages, and the few steps between the stages
// that the application takes. The application is the one environment; through this door nothing needs
// the application's header.
#pragma once

#include "frame/edit_session.h"

class CBMPDoc;
class CBMPView;
class CMainFrame;
class CWnd;
class CZarnSymEditDoc;
class CZarnSymEditView;

class CEditorEnvironment {
public:
    virtual CEditSession& Session() = 0;
    // Null while the main frame does not exist yet or has gone.
    virtual CMainFrame* GetMainFrame() const = 0;

    // The open documents and views of the stages; null while a stage has none.
    virtual void SetBitmapDocument(CBMPDoc* document) = 0;
    virtual CBMPDoc* GetBitmapDocument() const = 0;
    virtual void SetSymbolDocument(CZarnSymEditDoc* document) = 0;
    virtual CZarnSymEditDoc* GetSymbolDocument() const = 0;
    virtual void SetBitmapView(CBMPView* view) = 0;
    virtual CBMPView* GetBitmapView() const = 0;
    virtual void SetSymbolView(CZarnSymEditView* view) = 0;
    virtual CZarnSymEditView* GetSymbolView() const = 0;
    // The view that takes the keys for the frame's key target `keyTarget` (main_frame.h), or null.
    virtual CWnd* GetKeyTargetView(int keyTarget) const = 0;

    // Traces the current image and opens the symbol document; TRUE when it was opened.
    virtual BOOL GoToSymbolStage() = 0;
    // Closes the symbol document if one is open and opens a new one; the active MDI child afterwards.
    virtual CWnd* OpenSymbolDocument() = 0;
    // A scanned image as a packed DIB (header, colour table, bits) in a global block the call takes over.
    virtual void OpenScannedImage(HGLOBAL packedDib) = 0;
    virtual void DestroySplash() = 0;
    virtual void ShowMainWindow() = 0;

protected:
    ~CEditorEnvironment() = default;
};

// The editor's environment while the application exists.
CEditorEnvironment* GetEditorEnvironment();
