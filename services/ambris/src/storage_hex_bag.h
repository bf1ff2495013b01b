// CHexPropBag: bytes kept in a property bag as hex text, the low four bits of each byte first, in values
// "hexBuffLength" (the number of characters), "hex0", "hex1", ... (1024 characters each) and "lastHex"
// (the rest, present only when there is a rest).
#pragma once

#include "corvane/com/propertybag.h"

#include <span>
#include <vector>

namespace corvane::services {

class CHexPropBag {
public:
    static constexpr size_t kChunkLength = 1024;

    // The first failing write ends the call with its result; the values written before it stay.
    static HRESULT write(IPropertyBag* bag, std::span<const BYTE> bytes);
    // E_UNEXPECTED for a length that cannot be (negative, odd or 0), a chunk of the wrong length or a
    // character other than 0-9 and a-f; a failed read of the bag is passed on.
    static HRESULT read(IPropertyBag* bag, std::vector<BYTE>& bytes);
};

} // namespace corvane::services
