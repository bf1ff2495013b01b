// A data object as a host hands one over: one format, one block of bytes, given out as a fresh global
// block for each GetData (the receiver frees it).
#pragma once

#include "corvane/com/dataobject.h"

#include <vector>

namespace corvane::testing {

// A data object of `format` holding `bytes`.
ComPtr<IDataObject> MakeBlockDataObject(CLIPFORMAT format, std::vector<BYTE> bytes);

} // namespace corvane::testing
