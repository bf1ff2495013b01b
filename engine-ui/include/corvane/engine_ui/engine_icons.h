// The engine dialogs' icons by resource id, each drawn with a stock picture of its meaning.
#pragma once

#include "corvane/base/types.h"

class CWnd;

namespace corvane::engine_ui {

// An icon static shows icon `iconId`; a dialog takes it as its window icon.
void ShowEngineIcon(CWnd* window, UINT iconId);

} // namespace corvane::engine_ui
