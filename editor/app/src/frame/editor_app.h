// CorvaEd's application object: start and end, the file commands (New, Open, recent files) with their guard
// against an open scanner window, the scanned-image hand-off, the next stage that traces the current image
// into the symbol document; it is the editor's environment (editor_environment.h) through which documents,
// views and the frame reach the session, and its accessors serve the tests.
#pragma once

#include "corvane/com/memory.h"
#include "corvane/ui/app.h"
#include "corvane/ui/geometry.h"
#include "frame/editor_environment.h"

#include <memory>

class CBMPDoc;
class CBMPView;
class CMainFrame;
class CMultiDocTemplate;
class CSplashDlg;
class CZarnSymEditDoc;
class CZarnSymEditView;

class CEditorApp : public CWinApp, public CEditorEnvironment {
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
    void OpenScannedImage(HGLOBAL packedDib) override;
    // Traces the current image and opens the symbol document; TRUE when it was opened.
    BOOL GoToSymbolStage() override;
    // Closes the symbol document if one is open and opens a new one; the active MDI child afterwards.
    CWnd* OpenSymbolDocument() override;
    // A new, empty "yrv" file in the temp folder as the temporary bitmap file; TRUE.
    BOOL CreateTempFileName();
    // Removes the temporary bitmap file when there is one; TRUE.
    BOOL RemoveTempFile();
    const CString& GetTempFilePath() const { return m_tempFile; }
    void DestroySplash() override;
    void ShowMainWindow() override;
    // TRUE when the scanner's window is open; then the user was asked to close it first.
    BOOL ScannerWindowOpen();

    // The editing session.
    CMainFrame* GetMainFrame() const override;
    CEditSession& Session() override { return *m_session; }
    void SetBitmapDocument(CBMPDoc* document) override { m_bitmapDocument = document; }
    CBMPDoc* GetBitmapDocument() const override { return m_bitmapDocument; }
    void SetSymbolDocument(CZarnSymEditDoc* document) override { m_symbolDocument = document; }
    CZarnSymEditDoc* GetSymbolDocument() const override { return m_symbolDocument; }
    void SetBitmapView(CBMPView* view) override { m_bitmapView = view; }
    CBMPView* GetBitmapView() const override { return m_bitmapView; }
    void SetSymbolView(CZarnSymEditView* view) override { m_symbolView = view; }
    CZarnSymEditView* GetSymbolView() const override { return m_symbolView; }
    CWnd* GetKeyTargetView(int keyTarget) const override;
    void SaveBitmapScrollPosition(LONG x, LONG y) { m_session->bitmapScroll = CPoint(x, y); }
    CPoint GetBitmapScrollPosition() const { return m_session->bitmapScroll; }
    void SetSymbolBounds(LONG left, LONG top, LONG right, LONG bottom) {
        m_session->symbolBounds = {left, top, right, bottom};
    }
    RECT GetSymbolBounds() const { return m_session->symbolBounds; }
    void SetInkmarkDrawing(const CSigShow& drawing) { m_session->inkmarkDrawing = drawing; }
    CSigShow GetInkmarkDrawing() const { return m_session->inkmarkDrawing; }
    void SetPreviewValid(BOOL valid) { m_session->previewValid = valid; }
    BOOL IsPreviewValid() const { return m_session->previewValid; }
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
};

// The application object while one exists.
CEditorApp* GetEditorApp();
