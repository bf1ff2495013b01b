// The bitmap stage's view: shows the session's current image at a zoom, and leads on to the next stage
// (tracing and the symbol document) and to the creation of an inkmark, which it starts on its timer 1 once
// the command that asked for it has returned.
#pragma once

#include "corvane/ui/view.h"

class CBMPDoc;
class CStatusBar;

class CBMPView : public CScrollView {
public:
    CBMPView();
    ~CBMPView() override;

    CBMPDoc* GetDocument() const;
    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;

    // Next stage: traces the image and opens the symbol document; TRUE when it was opened.
    BOOL OnNextStage();
    // Create inkmark: the next stage, then, with a valid preview, the creation on timer 1.
    void OnCreateInkmark();

    float GetZoom() const { return m_zoom; }
    CSize GetDisplaySize() const { return m_displaySize; }
    BOOL IsCreateInkmarkPending() const { return m_createInkmarkPending; }
    BOOL GetRestoreBars() const { return m_restoreBars; }

private:
    void OnNextStageCommand();

    CSize m_displaySize;
    float m_zoom = 1.0f;
    BOOL m_stageBarShown = FALSE;
    BOOL m_editingBarShown = FALSE;
    BOOL m_control = FALSE;
    BOOL m_restoreBars = FALSE;
    BOOL m_createInkmarkPending = FALSE;
    CStatusBar* m_statusBar = nullptr;
};
