// The bitmap stage's parameter dialogs: the new image size, margins to add or cut, a right-angle turn or
// flip, and the tracer's path parameters. The caller sets the members, runs DoModal, reads the members
// after IDOK and does the work itself. Three of them show the current image.
#pragma once

#include "corvane/bitmap/mono_dib.h"
#include "corvane/ui/dialog.h"

#include <array>
#include <functional>
#include <optional>

class CDC;

// A framed area of a dialog whose picture the dialog paints.
class CPreviewFrame : public CWnd {
public:
    std::function<void(CDC&)> paint;
    void OnPaint() override;
};

class CImageSizeDlg : public CDialog {
public:
    CImageSizeDlg();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    BOOL m_bProportion = FALSE;
    UINT m_nHeight = 0;
    UINT m_nHeightPercent = 0;
    UINT m_nWidth = 0;
    UINT m_nWidthPercent = 0;

private:
    enum Field { kWidth, kHeight, kWidthPercent, kHeightPercent };
    void Reset();
    void OnProportion();
    void OnChange(Field field);
    void OnFocus(Field field);
    void ShowFileSize(int width, int height);
    void ShowIcon();

    std::array<BOOL, 4> m_armed{};
    BOOL m_minusKey = FALSE;
    // The computed values before they are stored by truncation.
    float m_heightShadow = 0, m_widthShadow = 0, m_heightPercentShadow = 0, m_widthPercentShadow = 0;
};

class CMarginsDlg : public CDialog {
public:
    CMarginsDlg();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnTimer(UINT_PTR id) override;

    int m_nTop = 0;
    int m_nRight = 0;
    int m_nLeft = 0;
    int m_nBottom = 0;

private:
    struct Side {
        int id;
        int* value;
        bool vertical; // top and bottom: limited by the image's height
    };
    std::array<Side, 4> Sides();
    void OnMarginChange(int id);
    void OnOkButton();
    // Steps two opposite margins by an arrow key; nothing for other keys.
    void StepByKey(UINT key);
    void PaintPreview(CDC& dc);
    RECT MarginRectangle() const;
    void DrawMarginRectangle(CDC& dc, const RECT& rect);
    void RedrawMarginRectangle();

    CPreviewFrame m_frame;
    RECT m_imageRect{};
    float m_previewScale = 0;
    RECT m_marginRect{};
    SHORT m_imageHeight = 0, m_imageWidth = 0;
    SHORT m_minHeightMargin = 0, m_minWidthMargin = 0;
    BOOL m_suppress = FALSE;
    BOOL m_drawn = FALSE;
    // The edits' first values are written before all four hold a number: no change counts until then.
    BOOL m_ready = FALSE;
};

class CRotateDlg : public CDialog {
public:
    CRotateDlg();
    BOOL OnInitDialog() override;

    // 0 none, 1 rotate 90, 2 rotate 180, 3 rotate 270, 4 flip horizontally, 5 flip vertically.
    int m_nOperation = 0;

private:
    void Choose(int operation);
    void PaintPreview(CDC& dc);

    CPreviewFrame m_frame;
    CMonoDib* m_preview = nullptr;
    std::optional<CMonoDib> m_reduced; // the preview's own smaller copy of a large image
};

class CPathParamDlg : public CDialog {
public:
    CPathParamDlg();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    BOOL m_bIgnore = FALSE;
    int m_nStraightFactor = 5;
    float m_fFitFactor = 0;
    BOOL m_bDefault = FALSE;

private:
    void OnIgnore();
    void OnDefault();
    void ShowDefaultFitFactor();
};
