// A control's persistent properties in the framework's own form: named 32-bit values in exchange order, and
// their bytes as the framework writes them into its stream ("ControlProperties" in a storage, or a stream a
// container gives).
//
// Byte form, little-endian: DWORD format (1), DWORD count (at most 1024), then per value: BYTE name length
// (1 to 255), the name (ANSI), WORD type (VT_I2, VT_I4, VT_UI4 or VT_BOOL), DWORD value.
#pragma once

#include "corvane/com/automation.h"
#include "corvane/com/stream.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ole {

struct PropertyValue {
    std::string name;
    VARTYPE type;
    LONG value;
};

class PropertySet {
public:
    // The value of `name` (names compare without regard to case); null when there is none.
    const PropertyValue* Find(std::string_view name) const;
    // Sets `name`, replacing a value of the same name.
    void Set(std::string_view name, VARTYPE type, LONG value);
    const std::vector<PropertyValue>& Values() const { return values_; }

    std::vector<BYTE> ToBytes() const;

private:
    std::vector<PropertyValue> values_;
};

// Reads one set from the stream's current position, exactly its own bytes. STG_E_READFAULT when the
// stream ends inside it, STG_E_DOCFILECORRUPT when its bytes are not a set.
HRESULT ReadPropertySet(IStream* stream, PropertySet& set);
HRESULT ReadPropertySet(std::span<const BYTE> bytes, PropertySet& set);
HRESULT WritePropertySet(IStream* stream, const PropertySet& set);

// Whether the set can hold a value of `type`.
bool IsPropertySetType(VARTYPE type);

} // namespace corvane::ole
