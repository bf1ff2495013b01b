// Icons by resource id. The suite knows its icons only by id, so each is drawn with a stock picture of the
// same meaning; the control or window keeps the id, which is what a program or a test asks for.
#pragma once

#include "corvane/base/types.h"

class CWnd;

enum class StockIcon {
    Application,
    Information,
    Warning,
    Error,
    Question,
    Passed,
    Certificate,
    Key,
    Computer,
    Network,
    File,
};

// An icon static shows the picture; any other window (a text static too) takes it as its window icon.
void SetIconById(CWnd* window, UINT iconId, StockIcon picture);
// The id last set on the window; 0 when none.
UINT GetIconId(const CWnd* window);
