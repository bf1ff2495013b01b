// The text of a drawing in the running drawing program, read by automation: every shape's cells and
// strings, group members included, the control's own shape left out. The members are named by their
// dispatch ids in the drawing program's object model.
#pragma once

#include "corvane/com/dispatch.h"

#include <string>

// The text of the active document's shapes; 0 (after the program's "Can't attach dispatch!!!" when it is
// not running) when no text could be read. An automation error ends the reading with no text.
BOOL GetVisioText(std::u16string& text);
// The texts of the shapes in `collection`, appended one after another with a separator between them; 0 for
// an empty collection. `failed` is set by an
// automation error.
BOOL CollectVisioTexts(IDispatch* collection, std::u16string& text, bool& failed);
// One shape's cells and strings, then (after a separator) its group's shapes; 0 for the control's own shape.
BOOL GetVisioItemText(IDispatch* item, std::u16string& text, bool& failed);
