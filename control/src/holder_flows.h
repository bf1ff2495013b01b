// The holder's flows over the container's document, its HTML page and scripts (signing, verifying, the
// property sheet, the earlier-inkmark rule, drawing), reached through this table: they are built apart
// from the holder's core, and a test may put its own in place. A flow that is not in the table does
// nothing and answers 0.
#pragma once

#include "corvane/ole/ole_object.h"

class CSignature;

struct HolderFlows {
    BOOL (*signDocument)(CSignature& holder, IOleClientSite* site, HWND window);
    BOOL(*verifyDocument)
    (CSignature& holder, IOleClientSite* site, HWND window, BOOL offerToSign, BOOL verifyOnly);
    BOOL (*documentProperties)(CSignature& holder, IOleClientSite* site, HWND window);
    void (*signIfPending)(CSignature& holder);
    BOOL (*signPage)(CSignature& holder, HWND window);
    BOOL (*verifyPage)(CSignature& holder, IOleClientSite* site, HWND window, BOOL offerToSign);
    BOOL (*pageProperties)(CSignature& holder, HWND window);
    BOOL (*signData)(CSignature& holder, const char* text);
    BOOL (*verifyData)(CSignature& holder, const char* text);
    BOOL (*showProperties)(CSignature& holder, const char* text);
    BOOL (*checkPreviousInkmarks)(CSignature& holder, HWND window, BOOL quick);
    void (*draw)(CSignature& holder, CDC* dc, const CRect& bounds);
};

HolderFlows& CurrentHolderFlows();
