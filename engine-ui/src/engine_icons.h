// The engine dialogs' icons by resource id, drawn by pictures/draw_icons.py and built into the library.
#pragma once

#include "corvane/base/types.h"

class CPropertyPage;
class CWnd;

namespace corvane::engine_ui {

// Registers the engine's icon pictures once; every function below does so first.
void RegisterEngineIcons();
// An icon static shows icon `iconId`; a dialog takes it as its window icon.
void ShowEngineIcon(CWnd* window, UINT iconId);
// The page's tab shows icon `iconId`.
void SetEngineTabIcon(CPropertyPage& page, UINT iconId);

} // namespace corvane::engine_ui
