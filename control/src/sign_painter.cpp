#include "sign_painter.h"

#include "corvane/ole/control.h"

void CVexelSignPainter::SetStateText(const CString& text, BOOL verified, BOOL force, BOOL invalidate) {
    m_stateText = text;
    m_bVerified = verified;
    m_bForce = force;
    if (invalidate && m_pOwner)
        m_pOwner->InvalidateControl(nullptr, TRUE);
}
