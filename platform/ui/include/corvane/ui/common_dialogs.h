// The file, font and colour choosers. Each asks the modal runner for the user's pick.
#pragma once

#include "corvane/ui/geometry.h"
#include "corvane/ui/logfont.h"

#include <string>

class CWnd;
class CDC;

inline constexpr DWORD OFN_READONLY = 0x1;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
inline constexpr DWORD OFN_HIDEREADONLY = 0x4;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x8;
inline constexpr DWORD OFN_SHOWHELP = 0x10;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
inline constexpr DWORD OFN_EXPLORER = 0x80000;

inline constexpr DWORD CF_SCREENFONTS = 0x1;
inline constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x40;
inline constexpr DWORD CF_EFFECTS = 0x100;
// No size choice: the font keeps the height it came with.
inline constexpr DWORD CF_NOSIZESEL = 0x200000;
inline constexpr DWORD CC_RGBINIT = 0x1;
inline constexpr DWORD CC_FULLOPEN = 0x2;

struct OPENFILENAME {
    DWORD Flags;
    const char* lpstrTitle;
    const char* lpstrInitialDir;
    DWORD nFilterIndex; // 1-based; the filter the user ended with
};

class CFileDialog {
public:
    explicit CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr,
                         const char* fileName = nullptr, DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         const char* filter = nullptr, CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;

    // The pick, then the default extension, then (saving) the overwrite prompt, (opening) the must-exist
    // check, then OnFileNameOK; a refused name asks again.
    virtual INT_PTR DoModal();
    std::string GetPathName() const { return m_path; }
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::string GetFileTitle() const;

    OPENFILENAME m_ofn;
    // The help topic that the Help button opens; the button shows with OFN_SHOWHELP.
    UINT m_nIDHelp = 0;

protected:
    // Checks the chosen name; TRUE refuses it (the dialog asks again).
    virtual BOOL OnFileNameOK() { return FALSE; }

private:
    BOOL m_open;
    std::string m_defaultExt;
    std::string m_initialName;
    std::string m_filter;
    std::string m_path;
    CWnd* m_parent;
};

struct CHOOSEFONT {
    DWORD Flags;
    COLORREF rgbColors;
};

class CFontDialog {
public:
    explicit CFontDialog(const LOGFONT* initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS,
                         CDC* printer = nullptr, CWnd* parent = nullptr);
    virtual ~CFontDialog() = default;
    virtual INT_PTR DoModal();
    void GetCurrentFont(LOGFONT* font) const { *font = m_lf; }
    std::string GetFaceName() const;
    int GetSize() const; // tenths of a point
    LONG GetWeight() const { return m_lf.lfWeight; }
    BOOL IsItalic() const { return m_lf.lfItalic; }
    COLORREF GetColor() const { return m_cf.rgbColors; }

    CHOOSEFONT m_cf;
    LOGFONT m_lf;

private:
    CWnd* m_parent;
};

class CColorDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    virtual ~CColorDialog() = default;
    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_color; }

private:
    COLORREF m_color;
    DWORD m_flags;
    CWnd* m_parent;
};
