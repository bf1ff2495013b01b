// The controls a dialog holds, reached by id (GetDlgItem returns the matching class) or made by Create.
#pragma once

#include "corvane/ui/dialog_template.h"
#include "corvane/ui/wnd.h"

#include <memory>
#include <string>
#include <vector>

inline constexpr int LB_ERR = -1;
inline constexpr int CB_ERR = -1;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr UINT LVIS_FOCUSED = 0x1;
inline constexpr UINT LVIS_SELECTED = 0x2;
inline constexpr UINT LVIF_STATE = 0x8;
inline constexpr int LVNI_ALL = 0x0;
inline constexpr int LVNI_FOCUSED = 0x1;
inline constexpr int LVNI_SELECTED = 0x2;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr UINT ILC_COLOR = 0x0;

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

// Makes a control of `kind` as a child of `parent`, wired to send its notifications to the parent window.
BOOL AfxCreateControl(CWnd& control, ControlKind kind, const char* text, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id);

class CButton : public CWnd {
public:
    BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    // BS_DEFPUSHBUTTON gives a push button the default button's look, BS_PUSHBUTTON takes it away; which
    // button Enter presses stays the dialog's default id.
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
};

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(const char* text);
    void SetReadOnly(BOOL readOnly = TRUE);
    BOOL IsReadOnly() const;
    void LimitText(int chars);
    // Refuses, as they are typed or pasted, characters the ANSI code page lacks: a password must never
    // have one silently turned into '?'.
    void LimitToCodePage();
};

// An icon: the picture of the program's bitmap resource of the same id.
struct IconShape;
using HICON = const IconShape*;
// The bitmap resource `id`, else the icon resource `id`; null when the program has neither.
HICON AfxLoadIcon(UINT id);

// Pictures of one size that a list control draws at the start of its rows, by index.
class CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    // Pictures of cx x cy pixels; the colour depth, initial size and growth are Qt's to choose.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Adds a copy of the icon scaled to the list's size; its index, or -1 for a null icon.
    int Add(HICON icon);
    int GetImageCount() const { return int(m_icons.size()); }
    HICON GetIcon(int index) const;
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }

private:
    int m_cx = 0, m_cy = 0;
    std::vector<std::unique_ptr<IconShape>> m_icons;
};

class CStatic : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Shows `icon` in place of the text; returns the icon shown before.
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
};

class CListBox : public CWnd {
public:
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, std::string& text) const;
    int GetText(int index, CString& text) const;
    int FindStringExact(int startAfter, const char* text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
};

class CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, std::string& text) const;
    int GetLBText(int index, CString& text) const;
    int FindStringExact(int startAfter, const char* text) const;
    int SelectString(int startAfter, const char* text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
};

class CListCtrl : public CWnd {
public:
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    // The pictures the rows show (LVSIL_SMALL); the list must outlive the control. Returns the list before.
    CImageList* SetImageList(CImageList* images, int which);
    // A row whose `image` is an index of the image list shows that picture before its text.
    int InsertItem(int item, const char* text, int image = -1);
    BOOL SetItemText(int item, int subItem, const char* text);
    std::string GetItemText(int item, int subItem) const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    int GetNextItem(int start, int flags) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL EnsureVisible(int item, BOOL partialOk);
    DWORD SetExtendedStyle(DWORD style);
};

class CSliderCtrl : public CWnd {
public:
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    int GetPos() const;
    void SetPos(int pos);
    void SetTicFreq(int frequency);
    // The step of a click beside the thumb (page keys), and of an arrow key.
    void SetPageSize(int size);
    void SetLineSize(int size);
};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    int SetPos(int pos);
    int GetPos() const;
    int SetStep(int step);
    int StepIt();

private:
    int m_step = 10;
};

inline constexpr UINT TCHT_NOWHERE = 0x1;
inline constexpr UINT TCHT_ONITEM = 0x6;

struct TCHITTESTINFO {
    POINT pt; // client coordinates of the tab row
    UINT flags;
};

// The tab row of a property sheet.
class CTabCtrl : public CWnd {
public:
    int GetCurSel() const;
    int GetItemCount() const;
    BOOL GetItemRect(int item, LPRECT rect) const;
    // The tab at info->pt, or -1 (flags TCHT_NOWHERE) when none is there.
    int HitTest(TCHITTESTINFO* info) const;
};
