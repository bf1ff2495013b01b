// The application's file commands: New, Open, the recent files, and the scanned image, each of which first
// closes the bitmap document that is open; a blank or scanned image passes through a temporary "yrv" file.
#include "bitmap_stage/bmp_doc.h"
#include "corvane/base/files.h"
#include "corvane/bitmap/dib.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/file.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/doc_template.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_app.h"
#include "frame/editor_dialogs.h"
#include "frame/main_frame.h"
#include "frame/resource_ids.h"
#include "symbol_stage/zarn_sym_edit_doc.h"

#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr const char* kTempFileNotOpened = "Temp File could not be opened";
constexpr const char* kNewBitmapWidthSection = "NewBMPWidth";
constexpr const char* kNewBitmapHeightSection = "Path_Parameter";

// The file at `path`, made anew and open for writing; null when it cannot be opened.
std::unique_ptr<CFile> OpenForWriting(const CString& path) {
    try {
        return std::make_unique<CFile>(path, CFile::modeCreate | CFile::modeWrite);
    } catch (const CException&) {
        return nullptr;
    }
}

BOOL WriteAndClose(CFile& file, const std::string& bytes) {
    try {
        file.Write(bytes.data(), UINT(bytes.size()));
        file.Close();
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    }
}

// A path ending in "TMP" or "tmp": a scanned or blank image on its way in.
bool EndsInTmp(const std::string& path) {
    return path.size() >= 3 && (path.ends_with("TMP") || path.ends_with("tmp"));
}

} // namespace

BOOL CEditorApp::ScannerWindowOpen() {
    if (!CMainFrame::FindScannerWindow())
        return FALSE;
    if (AfxMessageBox(IDS_CLOSE_SCANNER, MB_OKCANCEL) == IDOK)
        if (CMainFrame* frame = GetMainFrame())
            frame->CloseTwain();
    return TRUE;
}

// However long the temporary folder's name: the file is made there or not at all (never in the current
// folder), and an empty name is then refused where the file is opened.
BOOL CEditorApp::CreateTempFileName() {
    const std::string folder = corvane::tempFolder();
    m_tempFolder = CString(folder.c_str());
    m_tempFile = CString(corvane::createTempFile(folder, "yrv").c_str());
    return !m_tempFile.IsEmpty();
}

BOOL CEditorApp::RemoveTempFile() {
    if (!m_tempFile.IsEmpty()) {
        try {
            CFile::Remove(m_tempFile);
        } catch (const CException&) {
            // Nothing the user could do about it.
        }
    }
    m_tempFile.Empty();
    return TRUE;
}

void CEditorApp::OnFileOpen() {
    if (ScannerWindowOpen() || !CloseBitmapDocument())
        return;
    CloseSymbolDocument();
    CWinApp::OnFileOpen();
    ShowActiveChild();
}

void CEditorApp::OnOpenRecentFile(UINT id) {
    if (ScannerWindowOpen())
        return;
    // The chosen file opens even when the user keeps the open document.
    CloseBitmapDocument();
    m_bitmapDocument = nullptr;
    CWinApp::OnOpenRecentFile(id);
    ShowActiveChild();
}

void CEditorApp::OnFileNew() {
    if (ScannerWindowOpen())
        return;
    CMainFrame* frame = GetMainFrame();
    const auto backToStart = [&] {
        if (frame) {
            frame->ShowStartBar();
            frame->SetStatusBarFont();
        }
        m_bitmapDocument = nullptr;
        SetCurrentBitmap(nullptr);
    };
    if (m_bitmapDocument) {
        if (!CloseBitmapDocument())
            return;
        backToStart();
    }
    CloseSymbolDocument();

    CWaitCursor wait;
    CreateTempFileName();
    std::unique_ptr<CFile> file = OpenForWriting(m_tempFile);
    if (!file) {
        AfxMessageBox(kTempFileNotOpened, MB_OK);
        RemoveTempFile();
        return;
    }
    CNewBitmapDlg dialog;
    dialog.m_nHeight = int(GetProfileInt(kNewBitmapHeightSection, "m_nHeight", 200));
    dialog.m_nWidth = int(GetProfileInt(kNewBitmapWidthSection, "m_nWidth", 300));
    if (dialog.DoModal() != IDOK) {
        file.reset();
        RemoveTempFile();
        return;
    }
    WriteProfileInt(kNewBitmapWidthSection, "m_nWidth", dialog.m_nWidth);
    WriteProfileInt(kNewBitmapHeightSection, "m_nHeight", dialog.m_nHeight);
    std::ostringstream blank;
    if (corvane::WriteBlankBmp(blank, dialog.m_nWidth, dialog.m_nHeight) != corvane::DibStatus::Ok ||
        !WriteAndClose(*file, blank.str())) {
        AfxMessageBox(kTempFileNotOpened, MB_OK);
        file.reset();
        RemoveTempFile();
        return;
    }
    file.reset();
    // The document keeps the image in memory; the temporary file goes whatever the open gave.
    const CDocument* opened = m_bitmapTemplate->OpenDocumentFile(m_tempFile, TRUE);
    if (opened && m_pRecentFileList && m_pRecentFileList->GetCount() > 0) {
        m_pRecentFileList->Remove(0);
        m_pRecentFileList->WriteList();
    }
    RemoveTempFile();
    if (!opened) {
        backToStart();
        return;
    }
    ShowActiveChild();
}

void CEditorApp::OpenScannedImage(HGLOBAL packedDib) {
    CloseBitmapDocument();
    m_bitmapDocument = nullptr;
    CWaitCursor wait;
    CreateTempFileName();
    const SIZE_T size = GlobalSize(packedDib);
    auto* bits = static_cast<BYTE*>(GlobalLock(packedDib));
    std::ostringstream scanned;
    const bool written =
        bits && corvane::WriteScannedBmp(scanned, std::span<BYTE>(bits, size)) == corvane::DibStatus::Ok;
    if (bits)
        GlobalUnlock(packedDib);
    // The handle and the temporary file are let go on every way out.
    GlobalFree(packedDib);
    std::unique_ptr<CFile> file = written ? OpenForWriting(m_tempFile) : nullptr;
    if (!file || !WriteAndClose(*file, scanned.str())) {
        file.reset();
        AfxMessageBox(IDS_TEMP_FILE, MB_OK);
        RemoveTempFile();
        return;
    }
    const std::string path = m_tempFile.str();
    // Only a document that opened put the temporary file into the recent list.
    const CDocument* opened = m_bitmapTemplate->OpenDocumentFile(m_tempFile, TRUE);
    if (opened && EndsInTmp(path) && m_pRecentFileList && m_pRecentFileList->GetCount() > 0) {
        m_pRecentFileList->Remove(0);
        m_pRecentFileList->WriteList();
    }
    ShowActiveChild();
    RemoveTempFile();
}
