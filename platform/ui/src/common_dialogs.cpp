/*
 * Runs the file, font and colour dialogs by packing an object's settings into a request and
 * handing it to the current modal runner. The font and colour dialogs copy the answer back only on
 * success, so a cancelled one keeps its earlier values. The file dialog checks the chosen path and
 * asks again, starting from that path, until one passes or the user cancels.
 */
#include "corvane/ui/common_dialogs.h"

#include "corvane/base/files.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/modal_runner.h"
#include "corvane/ui/window_constants.h"

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace corvane::ui;

namespace {
std::string lastComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_ofn{flags, nullptr, nullptr, 1}, m_open(openFileDialog), m_defaultExt(defaultExt ? defaultExt : ""),
      m_initialName(fileName ? fileName : ""), m_filter(filter ? filter : ""), m_parent(parent) {}

INT_PTR CFileDialog::DoModal() {
    std::string initial = m_initialName;
    // The initial folder is put only before a name without a slash: "/data" and "a.txt" give
    // "/data/a.txt", while "/tmp/a.txt" stays as it is.
    if (m_ofn.lpstrInitialDir && initial.find('/') == std::string::npos)
        initial = std::string(m_ofn.lpstrInitialDir) + "/" + initial;
    for (;;) {
        FileRequest request{m_open != FALSE, m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "",
                            m_filter,        int(m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1),
                            m_defaultExt,    initial,
                            m_ofn.Flags,     {},
                            m_parent,        (m_ofn.Flags & OFN_SHOWHELP) ? m_nIDHelp : 0};
        if (!CurrentModalRunner().ChooseFile(request) || request.chosenPath.empty())
            return IDCANCEL;
        m_ofn.nFilterIndex = DWORD(request.filterIndex);
        m_path = request.chosenPath;
        // The extension goes on before the existence test, so the prompts below speak of the final
        // path. With "txt", "report" becomes "report.txt" but "report.old" is kept; a dot in a
        // folder name does not count.
        if (!m_defaultExt.empty() && lastComponent(m_path).find('.') == std::string::npos)
            m_path += "." + m_defaultExt;
        initial = m_path;
        // With an error code the test does not throw; a path that cannot be examined counts as
        // missing.
        std::error_code ignored;
        const bool exists = std::filesystem::exists(corvane::fileSystemPath(m_path), ignored);
        if (!m_open && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && exists &&
            ShowMessageBox(m_parent, m_path + " already exists.\nDo you want to replace it?",
                           m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "Save As", MB_YESNO | MB_ICONEXCLAMATION,
                           0) != IDYES)
            continue;
        if (m_open && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !exists) {
            ShowMessageBox(m_parent, m_path + "\nFile not found.\nCheck the file name and try again.",
                           m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "Open", MB_OK | MB_ICONEXCLAMATION, 0);
            continue;
        }
        // A true result means that the name is refused, so the dialog opens again.
        if (OnFileNameOK())
            continue;
        return IDOK;
    }
}

std::string CFileDialog::GetFileName() const {
    return lastComponent(m_path);
}

std::string CFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Without a dot, find_last_of gives npos and substr returns the whole name. "archive.tar.gz" has
// the title "archive.tar" and the extension "gz".
std::string CFileDialog::GetFileTitle() const {
    const std::string name = GetFileName();
    return name.substr(0, name.find_last_of('.'));
}

CFontDialog::CFontDialog(const LOGFONT* initial, DWORD flags, CDC*, CWnd* parent)
    : m_cf{flags | (initial ? CF_INITTOLOGFONTSTRUCT : 0), 0}, m_lf{}, m_parent(parent) {
    if (initial)
        m_lf = *initial;
}

INT_PTR CFontDialog::DoModal() {
    FontRequest request{m_lf, m_cf.rgbColors, m_cf.Flags, m_parent};
    if (!CurrentModalRunner().ChooseFont(request))
        return IDCANCEL;
    // The size is saved before the font is overwritten, so that CF_NOSIZESEL can put it back
    // whatever the runner returned.
    const LONG height = m_lf.lfHeight, width = m_lf.lfWidth;
    m_lf = request.font;
    if (m_cf.Flags & CF_NOSIZESEL) {
        m_lf.lfHeight = height;
        m_lf.lfWidth = width;
    }
    m_cf.rgbColors = request.color;
    return IDOK;
}

std::string CFontDialog::GetFaceName() const {
    // The length is bounded because a face name that fills the array has no terminating null.
    return std::string(m_lf.lfFaceName, strnlen(m_lf.lfFaceName, LF_FACESIZE));
}

// The sign of the height is dropped: -16 gives 16 * 720 / 96 = 120, which is 12 points.
int CFontDialog::GetSize() const {
    // Pixels at 96 per inch, in tenths of a point.
    return int(std::lround(std::abs(m_lf.lfHeight) * 720.0 / 96.0));
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent)
    : m_color(initial), m_flags(flags), m_parent(parent) {}

INT_PTR CColorDialog::DoModal() {
    ColorRequest request{m_color, m_flags, m_parent};
    if (!CurrentModalRunner().ChooseColor(request))
        return IDCANCEL;
    m_color = request.color;
    return IDOK;
}
