/*
 * Counts a window timer down, calling back on its ticks and killing the timer when the count
 * reaches zero.
 */
#include "callback_timer_wnd.h"

CCallbackTimerWnd::CCallbackTimerWnd() {
    Create(nullptr, "", WS_CHILD, RECT{0, 0, 0, 0}, nullptr, 0);
}

CCallbackTimerWnd::~CCallbackTimerWnd() {
    DestroyWindow();
}

int CCallbackTimerWnd::Start(Callback callback, void* argument, int count, UINT elapse) {
    m_callback = callback;
    m_argument = argument;
    if (m_timerId) {
        KillTimer(m_timerId);
        m_timerId = 0;
    }
    if (!GetSafeHwnd())
        return 0;
    m_timerId = SetTimer(kTimerId, elapse);
    m_elapse = elapse;
    m_remaining = count;
    return count;
}

void CCallbackTimerWnd::OnTimer(UINT_PTR id) {
    CWnd::OnTimer(id);
    const int remaining = m_remaining;
    // Stored before the callback runs, so that a Start made inside it keeps its new count. With a
    // count of 2 the callback gets 2, then 1, and the timer is killed after the second.
    m_remaining = remaining - 1;
    if (m_callback)
        m_callback(remaining, m_argument);
    if (m_remaining == 0 && GetSafeHwnd() && m_timerId) {
        KillTimer(m_timerId);
        m_timerId = 0;
    }
}
