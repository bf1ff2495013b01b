// The symbol stage's view: built with the symbol document (whose opening builds the Zarn font), it shows the
// session's image, builds the preview shape that the inkmark carries, goes back to the bitmap stage and
// starts the creation of the inkmark on its timer 1.
#pragma once

#include "corvane/engine/sig_show.h"
#include "corvane/ui/view.h"

class CStatusBar;
class CZarnSymEditDoc;

class CZarnSymEditView : public CScrollView {
public:
    CZarnSymEditView();
    ~CZarnSymEditView() override;

    CZarnSymEditDoc* GetDocument() const;
    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnTimer(UINT_PTR id) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;

    // Finish (Ctrl+F): the creation of the inkmark on timer 1, once the preview is valid.
    void OnCreateInkmark();
    // Back (Ctrl+B): the bitmap stage again; the symbol document stays open.
    void OnPreviousStage();
    // Flattens the symbol's contours into the preview shape and hands a copy to the session.
    void BuildPreviewShape();

    float GetZoom() const { return m_zoom; }
    float GetSeparationFactor() const { return m_separationFactor; }
    const CSigShow& GetPreviewShape() const { return m_previewShape; }
    CSize GetScaledSize() const { return m_scaledSize; }

private:
    void SetTitleFromBitmapName();

    float m_zoom = 1.0f;
    float m_separationFactor = 1.0f;
    CSize m_scaledSize;
    BOOL m_showBitmap = TRUE;
    BOOL m_ctrlDown = FALSE;
    BOOL m_dockBarsOnFocus = FALSE;
    BOOL m_editBarWanted = FALSE;
    BOOL m_stageBarWanted = TRUE;
    BOOL m_hintingBarWanted = TRUE;
    BOOL m_outlineBarWanted = TRUE;
    CStatusBar* m_statusBar = nullptr;
    CSigShow m_previewShape;
};
