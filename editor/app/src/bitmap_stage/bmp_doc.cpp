// The bitmap document: opening a 1-bit BMP file, and closing, which takes the symbol stage with it.
#include "bitmap_stage/bmp_doc.h"

#include "corvane/bitmap/document_file.h"
#include "corvane/mfc/archive.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/file.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/main_frame.h"
#include "symbol_stage/zarn_sym_edit_doc.h"

#include <sstream>
#include <vector>

namespace {

// The bytes of the file at `path`; FALSE when it cannot be opened or read.
BOOL ReadWholeFile(const char* path, std::vector<BYTE>& bytes) {
    try {
        // Other programs may read the file meanwhile but not write it, so its length cannot change
        // between GetLength and Read.
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
        bytes.resize(size_t(file.GetLength()));
        // An empty file skips the read and succeeds with no bytes, which leaves the verdict to
        // ReadBmp. Fewer bytes than asked for count as a failure.
        if (!bytes.empty() && file.Read(bytes.data(), UINT(bytes.size())) != bytes.size())
            return FALSE;
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    }
}

// The file name of `path` without its folder and extension.
CString FileTitle(const std::string& path) {
    // Both kinds of slash end a folder. The dot is looked for only after the folder is cut off, so
    // a dot in a folder name does no harm, and only the last one counts: "art.old/logo.v2.bmp"
    // gives "logo.v2".
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos)
        name.erase(dot);
    return CString(std::string_view(name));
}

} // namespace

CBMPDoc::CBMPDoc() {
    if (CEditorEnvironment* editor = GetEditorEnvironment())
        editor->Session().currentImage = nullptr;
}

CBMPDoc::~CBMPDoc() {
    ReleaseImage();
}

void CBMPDoc::ReleaseImage() {
    // Another document may hold the session by now (a recent file opened while this one stayed).
    if (CEditorEnvironment* editor = GetEditorEnvironment();
        editor && m_image && editor->Session().currentImage == m_image.get())
        editor->Session().currentImage = nullptr;
    // The session holds a bare pointer, so it is cleared above before the image is freed here.
    m_image.reset();
}

void CBMPDoc::ShowRefusal(const char* text) {
    corvane::ui::ShowMessageBox(nullptr, text, "", MB_OK | MB_ICONINFORMATION, 0);
}

BOOL CBMPDoc::OnOpenDocument(const char* path) {
    CWaitCursor wait;
    CEditorEnvironment* editor = GetEditorEnvironment();
    editor->SetBitmapDocument(this);
    if (CMainFrame* frame = editor->GetMainFrame())
        frame->ShowBitmapStageBar(FALSE);

    std::vector<BYTE> bytes;
    // The bytes are read before the old content is dropped, so an unreadable file leaves the
    // present image in place.
    if (!ReadWholeFile(path, bytes)) {
        ReportSaveLoadException(path, FALSE);
        return FALSE;
    }
    DeleteContents();
    ReleaseImage();
    // The image is decoded into a local, so a refused file never becomes m_image. The old image is
    // already gone by then, and the document is left without one.
    auto image = std::make_unique<CMonoDib>();
    if (const corvane::BmpStatus status = image->ReadBmp(bytes); status != corvane::BmpStatus::Ok) {
        ShowRefusal(corvane::BmpRefusalMessage(status));
        return FALSE;
    }
    m_image = std::move(image);
    m_size = CSize(m_image->GetWidth(), m_image->GetHeight());

    const std::string name = path;
    // Only these two spellings at the very end of the path count; "scan.Tmp" is an ordinary file.
    // A temporary document starts out modified, as it has not been saved under a name of the
    // user's.
    m_temporary = name.ends_with("TMP") || name.ends_with("tmp");
    SetModifiedFlag(m_temporary);

    editor->Session().currentImage = m_image.get();
    editor->Session().bitmapWidth = m_size.cx;
    editor->Session().bitmapHeight = m_size.cy;
    editor->Session().bitmapName = FileTitle(name);
    return TRUE;
}

void CBMPDoc::InstallImage(CMonoDib image) {
    // This frees the old image, so pointers taken earlier from GetImage or the session are dead
    // afterwards and must be fetched again. The modified flag is left to the caller.
    m_image = std::make_unique<CMonoDib>(std::move(image));
    m_size = CSize(m_image->GetWidth(), m_image->GetHeight());
    if (CEditorEnvironment* editor = GetEditorEnvironment()) {
        editor->Session().currentImage = m_image.get();
        editor->Session().bitmapWidth = m_size.cx;
        editor->Session().bitmapHeight = m_size.cy;
    }
}

void CBMPDoc::OnCloseDocument() {
    if (CEditorEnvironment* editor = GetEditorEnvironment()) {
        if (CZarnSymEditDoc* symbols = editor->GetSymbolDocument()) {
            // The symbol document is unregistered before it closes, so code that runs during its
            // closing no longer finds it through the editor.
            editor->SetSymbolDocument(nullptr);
            symbols->OnFileClose();
        }
        if (CMainFrame* frame = editor->GetMainFrame())
            frame->ShowStartBar();
        if (editor->GetBitmapDocument() == this)
            editor->SetBitmapDocument(nullptr);
    }
    // The base call comes last because under MFC's rules it may delete the document, after which
    // no member can be touched.
    ReleaseImage();
    CDocument::OnCloseDocument();
}

void CBMPDoc::Serialize(CArchive& ar) {
    // Only saving goes through the archive, as OnOpenDocument reads files itself. Without an image
    // nothing is written.
    if (!ar.IsStoring() || !m_image)
        return;
    m_image->SetInkBlack();
    std::ostringstream file;
    m_image->WriteBmp(file);
    const std::string bytes = file.str();
    ar.Write(bytes.data(), UINT(bytes.size()));
}

BOOL CBMPDoc::DoSave(const char* path, BOOL replace) {
    // A scanned or blank image has no name of the user's yet: it is always saved as a new file.
    const BOOL saved = m_temporary ? CDocument::DoSave(nullptr, TRUE) : CDocument::DoSave(path, replace);
    if (!saved)
        return FALSE;
    m_temporary = FALSE;
    CEditorEnvironment* editor = GetEditorEnvironment();
    const std::string title = GetTitle();
    // The last four characters are cut as the extension, whatever they are: "logo.bmp" gives
    // "logo", and a title of four characters or fewer gives an empty name.
    const CString name(std::string_view(title).substr(0, title.size() > 4 ? title.size() - 4 : 0));
    editor->Session().bitmapName = name;
    SetTitle((name.str() + "- Bitmap View").c_str());
    if (CZarnSymEditDoc* symbols = editor->GetSymbolDocument())
        symbols->SetTitle((name.str() + "- Zarn Symbol View").c_str());
    return TRUE;
}
