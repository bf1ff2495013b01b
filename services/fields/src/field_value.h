// Deep copies of a FIELD_MEDIUM by its type, in task memory, and their release. Copying in makes a list's
// private copy (texts and buffers normalised: empty ones are none); copying out makes the copy a caller
// receives, with the data sizes callers rely on.
#pragma once

#include "corvane/services/records.h"

namespace corvane::services {

enum class CopyDirection { In, Out };

// False, with nothing left allocated in `target`, when the type is refused or memory fails.
bool copyFieldValue(const FIELD_MEDIUM& source, FIELD_MEDIUM& target, CopyDirection direction);
// Frees every piece `value` owns by its type and control-data kind (not the record itself).
void freeFieldValue(FIELD_MEDIUM& value);

} // namespace corvane::services
