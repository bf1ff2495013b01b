// The server's view of its document, and the frame that holds it when the object is opened in a window
// of its own.
#pragma once

#include "corvane/ui/frame.h"
#include "corvane/ui/view.h"

class CVexelSrvView : public CView {
public:
    void OnDraw(CDC* dc) override;
};

class CMainFrame : public CFrameWnd {};
