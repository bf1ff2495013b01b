// A hidden window whose timer calls a function back a counted number of times: the painter's way to have
// the control redraw itself a while after a state text was shown.
#pragma once

#include "corvane/ui/wnd.h"

class CCallbackTimerWnd : public CWnd {
public:
    using Callback = int (*)(int remaining, void* argument);
    static constexpr UINT_PTR kTimerId = 100;

    // Made at once, never shown.
    CCallbackTimerWnd();
    ~CCallbackTimerWnd() override;

    // Calls `callback` with `argument` on each of `count` ticks `elapse` ms apart, after stopping a running
    // timer; the count, or 0 without a window.
    int Start(Callback callback, void* argument, int count, UINT elapse);
    UINT_PTR GetTimerId() const { return m_timerId; }
    UINT GetElapse() const { return m_elapse; }

    void OnTimer(UINT_PTR id) override;

private:
    UINT_PTR m_timerId = 0;
    int m_remaining = 0;
    Callback m_callback = nullptr;
    void* m_argument = nullptr;
    UINT m_elapse = 0;
};
