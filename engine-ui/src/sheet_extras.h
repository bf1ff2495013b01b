// The strip of extra controls that the engine's sheets add below their pages: the window grows by a
// button's height plus 2 pixels, an extra button joins the standard buttons' row at the end away from Help,
// and the "Show hint" box takes the left end of the new strip at the bottom.
#pragma once

#include "corvane/ui/property_sheet.h"

namespace corvane::engine_ui {

// `window` grown by `growth` pixels: half upwards and half downwards, but never above the screen's top
// `screenTop`, where the whole growth goes downwards.
RECT GrownWindow(RECT window, int growth, int screenTop);

// Grows `sheet` and makes the hint box `hintBox` (id 10513, "Show hint") and, unless `extra` is null, the
// extra button `extraId` with `extraText`, `widthOfOk` times as wide as OK.
void AddSheetExtraControls(CPropertySheet& sheet, CButton* extra, UINT extraId, const char* extraText,
                           double widthOfOk, CButton& hintBox);

} // namespace corvane::engine_ui
