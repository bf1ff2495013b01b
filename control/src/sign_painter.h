// What the painter keeps of the holder's state for drawing: the state text and its flags. Drawing itself is
// the painter's other half.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/mfc/object.h"

class COleControl;

class CVexelSignPainter : public CObject {
public:
    void SetOwner(COleControl* owner) { m_pOwner = owner; }
    COleControl* GetOwner() const { return m_pOwner; }
    // Keeps the text and flags; with `invalidate` the control redraws itself whole.
    void SetStateText(const CString& text, BOOL verified, BOOL force, BOOL invalidate);
    void SetVerifyOnly(BOOL verifyOnly) { m_bVerifyOnly = verifyOnly; }

    const CString& GetStateText() const { return m_stateText; }
    BOOL IsVerified() const { return m_bVerified; }
    BOOL IsForced() const { return m_bForce; }
    BOOL IsVerifyOnly() const { return m_bVerifyOnly; }

private:
    COleControl* m_pOwner = nullptr;
    CString m_stateText;
    BOOL m_bVerified = FALSE;
    BOOL m_bForce = FALSE;
    BOOL m_bVerifyOnly = FALSE;
};
