// CorvaEd's application object: start and end, the file commands (New, Open, recent files) with their guard
// against an open scanner window, the scanned-image hand-off, the next stage that traces the current image
// into the symbol document, and the accessors through which views, documents and builders reach the
// editing session.
#pragma once

#include "corvane/com/memory.h"
#include "corvane/editor/edit_session.h"
#include "corvane/engine/sig_show.h"
#include "corvane/ui/app.h"
#include "corvane/ui/geometry.h"

#include <memory>

class CBMPDoc;
class CBMPView;
class CMainFrame;
class CMultiDocTemplate;
class CSplashDlg;
class CZarnSymEditDoc;
class CZarnSymEditView;

class CEditorApp : public CWinApp {
public:
    CEditorApp();
    ~CEditorApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // File commands.
    void OnFileNew();
    void OnFileOpen();
    void OnOpenRecentFile(UINT id);
    void OnAppAbout();
    // TRUE when the command line named an inkmark file, which has then been edited.
    BOOL OpenInkmarkFromCommandLine(const char* commandLine);
    // A scanned image as a packed DIB (header, colour table, bits) in a global block the call takes over.
    void OpenScannedImage(HGLOBAL packedDib);
    // Traces the current image and opens the symbol document; TRUE when it was opened.
    BOOL GoToSymbolStage();
    // Closes the symbol document if one is open and opens a new one; the active MDI child afterwards.
    CWnd* OpenSymbolDocument();
    // A new, empty "yrv" file in the temp folder as the temporary bitmap file; TRUE.
    BOOL CreateTempFileName();
    // Removes the temporary bitmap file when there is one; TRUE.
    BOOL RemoveTempFile();
    const CString& GetTempFilePath() const { return m_tempFile; }
    void DestroySplash();
    void ShowMainWindow();
    // TRUE when the scanner's window is open; then the user was asked to close it first.
    BOOL ScannerWindowOpen();

    // The editing session.
    CMainFrame* GetMainFrame() const;
    CEditSession& Session() { return *m_session; }
    void SetBitmapDocument(CBMPDoc* document) { m_bitmapDocument = document; }
    CBMPDoc* GetBitmapDocument() const { return m_bitmapDocument; }
    void SetSymbolDocument(CZarnSymEditDoc* document) { m_symbolDocument = document; }
    CZarnSymEditDoc* GetSymbolDocument() const { return m_symbolDocument; }
    void SetBitmapView(CBMPView* view) { m_bitmapView = view; }
    CBMPView* GetBitmapView() const { return m_bitmapView; }
    void SetSymbolView(CZarnSymEditView* view) { m_symbolView = view; }
    CZarnSymEditView* GetSymbolView() const { return m_symbolView; }
    void SaveBitmapScrollPosition(LONG x, LONG y) { m_bitmapScroll = CPoint(x, y); }
    CPoint GetBitmapScrollPosition() const { return m_bitmapScroll; }
    void SetSymbolBounds(LONG left, LONG top, LONG right, LONG bottom) {
        m_symbolBounds = {left, top, right, bottom};
    }
    RECT GetSymbolBounds() const { return m_symbolBounds; }
    void SetInkmarkDrawing(const CSigShow& drawing) { m_inkmarkDrawing = drawing; }
    CSigShow GetInkmarkDrawing() const { return m_inkmarkDrawing; }
    void SetPreviewValid(BOOL valid) { m_previewValid = valid; }
    BOOL IsPreviewValid() const { return m_previewValid; }
    void SetCurrentBitmap(CMonoDib* image) { m_session->currentImage = image; }
    CMonoDib* GetCurrentBitmap() const { return m_session->currentImage; }
    void SetBitmapSize(LONG width, LONG height);
    CSize GetBitmapSize() const { return CSize(m_session->bitmapWidth, m_session->bitmapHeight); }
    float GetZoom() const { return m_session->zoom; }
    void SetZoom(float zoom) { m_session->zoom = zoom; }
    // Takes the outline set over (null: none).
    void SetOutlineSet(std::unique_ptr<CTracedOutlineSet> outlines) {
        m_session->outlines = std::move(outlines);
    }
    CTracedOutlineSet* GetOutlineSet() const { return m_session->outlines.get(); }
    void GetWorldTransform(double* scaleX, double* scaleY, SHORT* originX, SHORT* originY) const;
    void SetWorldTransform(double scaleX, double scaleY, SHORT originX, SHORT originY);
    CPntSymbolSet* GetSymbolSet() { return &m_session->symbols; }
    // The session's curve-fit parameters for the current world scale, with the profile read now.
    void InitFitParameters();
    const corvane::FitParameters* GetFitParameters() const { return &m_session->zarn.fit; }
    CZarnFontBuilder* GetZarnFont() const { return m_session->zarn.font; }
    void SetCurrentSymbol(CZarnSymbol* symbol) { m_session->zarn.currentSymbol = symbol; }
    CZarnSymbol* GetCurrentSymbol() const { return m_session->zarn.currentSymbol; }
    const CString* GetBitmapName() const { return &m_session->bitmapName; }
    CString* GetBitmapName() { return &m_session->bitmapName; }
    void SetBitmapName(const CString& name) { m_session->bitmapName = name; }

private:
    // Closes the open bitmap document; FALSE when it is still open (its close was cancelled).
    BOOL CloseBitmapDocument();
    void CloseSymbolDocument();
    // Shows the active MDI child maximised, the start bar hidden.
    void ShowActiveChild();

    std::unique_ptr<CEditSession> m_session;
    CMultiDocTemplate* m_bitmapTemplate = nullptr;
    CMultiDocTemplate* m_symbolTemplate = nullptr;
    CString m_tempFolder;
    CString m_tempFile;
    CBMPDoc* m_bitmapDocument = nullptr;
    CBMPView* m_bitmapView = nullptr;
    CZarnSymEditDoc* m_symbolDocument = nullptr;
    CZarnSymEditView* m_symbolView = nullptr;
    std::unique_ptr<CSplashDlg> m_splash;
    CSigShow m_inkmarkDrawing;
    RECT m_symbolBounds{0, 0, 0, 0};
    CPoint m_bitmapScroll;
    BOOL m_previewValid = FALSE;
};

// The application object while one exists.
CEditorApp* GetEditorApp();
