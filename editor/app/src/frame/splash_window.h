// The splash window at start: it grows to its picture in the middle of the screen, reveals a second picture
// strip by strip, writes the version, waits and goes. It shows the main window (maximised) when its growth
// ends or whenever it closes early, on a key release or click of its own or a key seen by the main frame.
#pragma once

#include "corvane/ui/dc.h"
#include "corvane/ui/dialog.h"

#include <memory>
#include <span>

// How many colours a DIB's table holds: 2 to the power of its bit count up to 8 bits, else none; a nonzero
// biClrUsed counts instead.
int DibColorCount(const BITMAPINFOHEADER& header);

class CSplashDlg : public CDialog {
public:
    explicit CSplashDlg(CWnd* parent = nullptr);
    ~CSplashDlg() override;

    BOOL OnInitDialog() override;
    void StartAnimation();
    void Close();
    // Shows the picture of the memory context from the window's top-left corner.
    void PaintPicture(CDC& dc);
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Loads bitmap resource `id` into `bitmap`; the colour count of its table in `colors`; FALSE when the
    // resource is missing or not a bitmap.
    static BOOL LoadResourceBitmap(UINT id, CBitmap& bitmap, int* colors);

    // 0 none, 1 growing, 2 revealing, 3 waiting; also the id of the running timer.
    int GetMode() const { return m_mode; }
    // The window the pictures are shown in.
    CWnd* Picture() const;
    // A click on the splash closes it as a key release does.
    void CloseEarly();
    int GetCounter() const { return m_counter; }
    CSize GetBitmapSize() const { return m_bitmapSize; }
    CPoint GetPosition() const { return m_position; }

private:
    // Selects the picture of resource `id` into the memory context.
    BOOL SelectPicture(UINT id);
    void Hide();
    // Where the splash stands among the windows: topmost, or beneath others once a dialog waited.
    const CWnd* Stacking();

    int m_mode = 0;
    CSize m_bitmapSize;
    CSize m_step;
    CPoint m_position;
    std::unique_ptr<CWnd> m_picture;
    std::unique_ptr<CBitmap> m_bitmap;
    int m_colors = 0;
    CDC m_memoryDC;
    std::unique_ptr<CBitmap> m_strip;
    CSize m_stripSize;
    CDC m_stripDC;
    CFont m_versionFont;
    SHORT m_counter = 0;
    bool m_ending = false;
    bool m_steppedDown = false; // no longer topmost: a dialog waited for the user
};
