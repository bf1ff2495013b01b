// The server's view of its document: the inkmark while the object is active in place. It ends that
// activation by itself a while after it gets the focus, long enough for a verb's dialogs to run.
#pragma once

#include "corvane/ui/view.h"

class CVexelSrvDoc;

class CVexelSrvView : public CView {
public:
    static constexpr UINT_PTR kDeactivateTimer = 333;
    static constexpr UINT kDeactivateDelay = 2200;

    CVexelSrvDoc* GetDocument() const;

    // The container's presentation follows the window: the client size becomes the item's extent.
    void OnDraw(CDC* dc) override;
    void OnPrepareDC(CDC* dc) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnTimer(UINT_PTR id) override;
};
