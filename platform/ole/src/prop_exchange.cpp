// The property exchanges: typed values moved between a control's members and a bag, a set or the defaults.
#include "corvane/ole/prop_exchange.h"

#include "corvane/base/text.h"
#include "corvane/com/propertybag.h"

#include <cstring>

namespace corvane::ole {

namespace {

// The size of the member, not of the VARIANT's field: a VT_BOOL member is a BOOL, which is wider
// than the 16-bit VARIANT_BOOL. The two must not be copied onto each other as bytes.
size_t sizeOf(VARTYPE type) {
    switch (type) {
    case VT_I2:
        return sizeof(SHORT);
    case VT_BOOL:
        return sizeof(BOOL);
    default:
        return sizeof(LONG);
    }
}

// The member's value as a VARIANT of its type.
Variant toVariant(VARTYPE type, const void* value) {
    Variant v;
    v->vt = type;
    switch (type) {
    case VT_I2:
        v->iVal = *static_cast<const SHORT*>(value);
        break;
    case VT_BOOL:
        // VARIANT_TRUE is -1 while a BOOL is usually 1, so the truth is translated and not the
        // number.
        v->boolVal = *static_cast<const BOOL*>(value) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_UI4:
        v->ulVal = *static_cast<const ULONG*>(value);
        break;
    default:
        v->lVal = *static_cast<const LONG*>(value);
        break;
    }
    return v;
}

// Stores `given` converted to `type` into the member; false when it does not convert.
bool fromVariant(const VARIANT& given, VARTYPE type, void* value) {
    Variant converted;
    // The conversion goes into a separate variant, so the member is untouched when it fails and
    // the caller can fall back to the default. The text "12" becomes 12 for VT_I4; 70000 for VT_I2
    // overflows and gives false.
    if (FAILED(VariantChangeType(converted.get(), &given, 0, type)))
        return false;
    switch (type) {
    case VT_I2:
        *static_cast<SHORT*>(value) = converted->iVal;
        break;
    case VT_BOOL:
        *static_cast<BOOL*>(value) = converted->boolVal ? TRUE : FALSE;
        break;
    case VT_UI4:
        *static_cast<ULONG*>(value) = converted->ulVal;
        break;
    default:
        *static_cast<LONG*>(value) = converted->lVal;
        break;
    }
    return true;
}

void takeDefault(VARTYPE type, void* value, const void* defaultValue) {
    std::memcpy(value, defaultValue, sizeOf(type));
}

bool isDefault(VARTYPE type, const void* value, const void* defaultValue) {
    // Two BOOLs are equal when both are true or both false: 2 and 1 match here, though their bytes
    // differ.
    if (type == VT_BOOL)
        return (*static_cast<const BOOL*>(value) != 0) == (*static_cast<const BOOL*>(defaultValue) != 0);
    return std::memcmp(value, defaultValue, sizeOf(type)) == 0;
}

// The set keeps every type as a 32-bit value.
LONG setValueOf(VARTYPE type, const void* value) {
    switch (type) {
    case VT_I2:
        return *static_cast<const SHORT*>(value);
    case VT_BOOL:
        return *static_cast<const BOOL*>(value) ? 1 : 0;
    default:
        // An unsigned value is read as signed with its bits unchanged: 0xFFFFFFFF is kept as -1,
        // and variantOfSetValue turns it back.
        return *static_cast<const LONG*>(value);
    }
}

Variant variantOfSetValue(const PropertyValue& stored) {
    Variant v;
    v->vt = stored.type;
    switch (stored.type) {
    case VT_I2:
        v->iVal = SHORT(stored.value);
        break;
    case VT_BOOL:
        v->boolVal = stored.value ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        // Serves VT_UI4 too: lVal and ulVal share their place in the union, so a stored -1 is read
        // as 0xFFFFFFFF again.
        v->lVal = stored.value;
        break;
    }
    return v;
}

} // namespace

BagPropExchange::BagPropExchange(IPropertyBag* bag, IErrorLog* log, BOOL loading, BOOL saveAll)
    : CPropExchange(loading), bag_(bag), log_(log), saveAll_(saveAll) {}

// Loading does not fail: without a bag, or with a value that is missing or does not convert, the
// member gets its default. Saving without a bag, or with a failed Write, returns FALSE.
BOOL BagPropExchange::ExchangeProp(const char* name, VARTYPE type, void* value, const void* defaultValue) {
    const std::u16string wideName = ansiToWide(name);
    if (m_bLoading) {
        Variant read;
        // The type set before Read tells the bag which one is wanted; a bag may still answer with
        // another, which fromVariant converts.
        read->vt = type;
        if (!bag_ || FAILED(bag_->Read(wideName.c_str(), read.get(), log_)) ||
            !fromVariant(*read.get(), type, value))
            takeDefault(type, value, defaultValue);
        return TRUE;
    }
    // A value left out comes back through the default at loading, so saving and loading have to
    // name the same default.
    if (!saveAll_ && isDefault(type, value, defaultValue))
        return TRUE;
    Variant written = toVariant(type, value);
    return bag_ && SUCCEEDED(bag_->Write(wideName.c_str(), written.get()));
}

BOOL SetPropExchange::ExchangeProp(const char* name, VARTYPE type, void* value, const void* defaultValue) {
    // Checked in both directions, so at loading a type the set cannot keep leaves the member as it
    // was, without even the default.
    if (!IsPropertySetType(type))
        return FALSE;
    if (!m_bLoading) {
        set_.Set(name, type, setValueOf(type, value));
        return TRUE;
    }
    const PropertyValue* stored = set_.Find(name);
    // The stored type may differ from the one asked for: a value kept as VT_I2 is widened for a
    // VT_I4 member.
    if (!stored || !fromVariant(*variantOfSetValue(*stored).get(), type, value))
        takeDefault(type, value, defaultValue);
    return TRUE;
}

// Takes no notice of the direction: every property passed to it ends at its default.
BOOL ResetPropExchange::ExchangeProp(const char*, VARTYPE type, void* value, const void* defaultValue) {
    takeDefault(type, value, defaultValue);
    return TRUE;
}

} // namespace corvane::ole

// Meant to run before the other properties, as m_dwVersion then tells them which version the data
// has. With 0x10002 stored and a default of 0x10005, loading sets m_dwVersion to 0x10002;
// `version` becomes 0x10005 with convert, so that the next save writes the newer one, and 0x10002
// without.
BOOL CPropExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) {
    ULONG exchanged = m_bLoading ? defaultVersion : version;
    const BOOL ok = PX_ULong(this, "_Version", exchanged, defaultVersion);
    m_dwVersion = exchanged;
    if (m_bLoading)
        version = convert ? defaultVersion : exchanged;
    return ok;
}

BOOL PX_Bool(CPropExchange* px, const char* name, BOOL& value, BOOL defaultValue) {
    // The default is passed as the address of this function's own parameter, so an exchange may
    // use it only during the call. The same holds for the functions below.
    return px->ExchangeProp(name, VT_BOOL, &value, &defaultValue);
}

BOOL PX_Short(CPropExchange* px, const char* name, SHORT& value, SHORT defaultValue) {
    return px->ExchangeProp(name, VT_I2, &value, &defaultValue);
}

BOOL PX_Long(CPropExchange* px, const char* name, LONG& value, LONG defaultValue) {
    return px->ExchangeProp(name, VT_I4, &value, &defaultValue);
}

BOOL PX_ULong(CPropExchange* px, const char* name, ULONG& value, ULONG defaultValue) {
    return px->ExchangeProp(name, VT_UI4, &value, &defaultValue);
}

// Colours travel unsigned, as system colours have the top bit set: 0x80000005 would not fit a
// signed value.
BOOL PX_Color(CPropExchange* px, const char* name, OLE_COLOR& value, OLE_COLOR defaultValue) {
    return px->ExchangeProp(name, VT_UI4, &value, &defaultValue);
}
