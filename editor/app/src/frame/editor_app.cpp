// The application's start and end, its accessors and the stage it leads on to.
#include "frame/editor_app.h"

#include "bitmap_stage/bmp_doc.h"
#include "bitmap_stage/bmp_view.h"
#include "corvane/bitmap/mono_dib_trace.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/definitions_sheet.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/outline/symbol_stage.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/doc_template.h"
#include "frame/common_view.h"
#include "frame/editor_dialogs.h"
#include "frame/main_frame.h"
#include "frame/resource_ids.h"
#include "frame/splash_window.h"
#include "symbol_stage/zarn_sym_edit_doc.h"
#include "symbol_stage/zarn_sym_edit_view.h"

#include <strings.h>

CEditorApp* GetEditorApp() {
    return dynamic_cast<CEditorApp*>(AfxGetApp());
}

CEditorEnvironment* GetEditorEnvironment() {
    return GetEditorApp();
}

CEditorApp::CEditorApp() : CWinApp("CorvaEd"), m_session(std::make_unique<CEditSession>()) {
    MapCommand(ID_FILE_NEW, &CEditorApp::OnFileNew);
    MapCommand(ID_FILE_OPEN, &CEditorApp::OnFileOpen);
    MapCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, &CEditorApp::OnOpenRecentFile);
    MapCommand(ID_FILE_PRINT_SETUP, &CWinApp::OnFilePrintSetup);
    MapCommand(ID_APP_ABOUT, &CEditorApp::OnAppAbout);
}

CEditorApp::~CEditorApp() {
    DestroySplash();
    // The documents and the frame go before the session whose image and font they name.
    CloseAllDocuments(TRUE);
    if (m_pMainWnd)
        m_pMainWnd->DestroyWindow();
}

BOOL CEditorApp::InitInstance() {
    LoadStdProfileSettings(4);

    m_splash = std::make_unique<CSplashDlg>(nullptr);
    if (m_splash->Create(nullptr))
        m_splash->StartAnimation();
    else
        m_splash.reset();

    m_bitmapTemplate = new CMultiDocTemplate(
        IDR_BITMAP_DOCUMENT, [] { return new CBMPDoc; }, [] { return new CMDIChildWnd; },
        [] { return new CBMPView; });
    AddDocTemplate(m_bitmapTemplate);
    m_symbolTemplate = new CMultiDocTemplate(
        IDR_SYMBOL_DOCUMENT, [] { return new CZarnSymEditDoc; }, [] { return new CMDIChildWnd; },
        [] { return new CZarnSymEditView; });
    AddDocTemplate(m_symbolTemplate);

    // The frame deletes itself when its window goes, also when making it failed.
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return FALSE;
    // The splash window shows the frame, maximised, when its growth ends or when it closes.
    m_pMainWnd = frame;
    if (!m_splash)
        ShowMainWindow();

    CoInitialize(nullptr);

    if (OpenInkmarkFromCommandLine(m_lpCmdLine.c_str()))
        return FALSE;

    // Only Exit in the Cannot-save dialog of the start-up check ends the program here.
    m_bitmapDocument = nullptr;
    return CheckIssuerCredentials();
}

int CEditorApp::ExitInstance() {
    CoUninitialize();
    return CWinApp::ExitInstance();
}

BOOL CEditorApp::OpenInkmarkFromCommandLine(const char* commandLine) {
    // The whole command line, quotes and all, names the file.
    const std::string path = commandLine ? commandLine : "";
    if (path.size() < 5 || strcasecmp(path.c_str() + path.size() - 4, ".dmk") != 0)
        return FALSE;
    CCryptData inkmark;
    if (inkmark.Open(path.c_str(), TRUE, nullptr))
        inkmark.EditProperties(kDefinitionsOwner, {}, nullptr, nullptr);
    ShowInkmarkFailure(inkmark, nullptr);
    return TRUE;
}

CWnd* CEditorApp::GetKeyTargetView(int keyTarget) const {
    if (keyTarget == kKeyTargetBitmapView)
        return m_bitmapView;
    if (keyTarget == kKeyTargetSymbolView)
        return m_symbolView;
    return nullptr;
}

CMainFrame* CEditorApp::GetMainFrame() const {
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

void CEditorApp::DestroySplash() {
    // Forgotten first: closing and destroying the window come back here.
    std::unique_ptr<CSplashDlg> splash = std::move(m_splash);
    if (!splash)
        return;
    splash->Close();
    splash->DestroyWindow();
}

void CEditorApp::ShowMainWindow() {
    if (m_pMainWnd)
        m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
}

void CEditorApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}

void CEditorApp::SetBitmapSize(LONG width, LONG height) {
    m_session->bitmapWidth = width;
    m_session->bitmapHeight = height;
}

void CEditorApp::GetWorldTransform(double* scaleX, double* scaleY, SHORT* originX, SHORT* originY) const {
    *scaleX = m_session->transform.scaleX;
    *scaleY = m_session->transform.scaleY;
    *originX = m_session->transform.originX;
    *originY = m_session->transform.originY;
}

void CEditorApp::SetWorldTransform(double scaleX, double scaleY, SHORT originX, SHORT originY) {
    m_session->transform = {scaleX, scaleY, originX, originY};
}

void CEditorApp::InitFitParameters() {
    m_session->zarn.fit = corvane::InitFitParameters(m_session->transform.scaleX);
}

BOOL CEditorApp::GoToSymbolStage() {
    CWaitCursor wait;
    SetOutlineSet(nullptr);
    CMainFrame* frame = GetMainFrame();
    const CMonoDib* image = GetCurrentBitmap();
    if (!frame || !image)
        return FALSE;
    corvane::WorldTransform transform;
    bool transformed = false;
    std::unique_ptr<CTracedOutlineSet> outlines =
        corvane::TraceForSymbolStage(corvane::TraceBitmapOf(*image), *frame, *frame, transform, transformed);
    if (!outlines)
        return FALSE;
    const TraceRect bounds = outlines->GetBounds();
    SetOutlineSet(std::move(outlines));
    SetSymbolBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
    // Ink without height keeps the session's transform and stays in the bitmap stage, without a word.
    if (!transformed)
        return FALSE;
    SetWorldTransform(transform.scaleX, transform.scaleY, transform.originX, transform.originY);
    CCommonView().BuildSymbolFromOutline();
    return TRUE;
}

CWnd* CEditorApp::OpenSymbolDocument() {
    CloseSymbolDocument();
    m_symbolTemplate->OpenDocumentFile(nullptr, TRUE);
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->MDIGetActive() : nullptr;
}

void CEditorApp::CloseSymbolDocument() {
    if (CZarnSymEditDoc* document = std::exchange(m_symbolDocument, nullptr))
        document->OnFileClose();
}

BOOL CEditorApp::CloseBitmapDocument() {
    CBMPDoc* document = m_bitmapDocument;
    if (!document)
        return TRUE;
    document->OnFileClose();
    // A closed document has let go of the application; a cancelled close leaves it in place.
    return m_bitmapDocument != document;
}

void CEditorApp::ShowActiveChild() {
    CMainFrame* frame = GetMainFrame();
    if (CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr) {
        frame->HideStartBar();
        child->ShowWindow(SW_SHOWMAXIMIZED);
    }
}
