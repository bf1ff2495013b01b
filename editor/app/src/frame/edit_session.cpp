/*
 * Ends the session by giving the working Zarn font back.
 */
#include "frame/edit_session.h"

#include "corvane/outline/zarn_font.h"

CEditSession::CEditSession() = default;

CEditSession::~CEditSession() {
    ZarnFontDestroy(zarn.font);
}
