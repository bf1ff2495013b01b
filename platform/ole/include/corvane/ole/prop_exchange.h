// Exchanging a control's persistent properties with a medium: a property bag (an HTML page's PARAMs), the
// framework's property set, or the defaults alone. A control names each property with its default once, in
// DoPropExchange; the same code loads and saves.
#pragma once

#include "corvane/ole/ole_object.h"
#include "corvane/ole/property_set.h"

struct IPropertyBag;
struct IErrorLog;

class CPropExchange {
public:
    virtual ~CPropExchange() = default;

    BOOL IsLoading() const { return m_bLoading; }
    // The version the medium was saved with (after ExchangeVersion).
    DWORD GetVersion() const { return m_dwVersion; }
    // Exchanges `value` of `type` under `name`: VT_I2, VT_I4, VT_UI4 and VT_BOOL over a SHORT, LONG, ULONG or
    // BOOL. Loading takes the medium's value, or the default when the medium has none that converts; saving
    // writes the value. FALSE when the medium refused the value.
    virtual BOOL ExchangeProp(const char* name, VARTYPE type, void* value, const void* defaultValue) = 0;
    // The control's version ("_Version"): loading reads the stored one (the default when none is stored) and
    // remembers it; saving writes `version`.
    BOOL ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert);

protected:
    explicit CPropExchange(BOOL loading) : m_bLoading(loading) {}

    BOOL m_bLoading;
    DWORD m_dwVersion = 0;
};

BOOL PX_Bool(CPropExchange* px, const char* name, BOOL& value, BOOL defaultValue);
BOOL PX_Short(CPropExchange* px, const char* name, SHORT& value, SHORT defaultValue);
BOOL PX_Long(CPropExchange* px, const char* name, LONG& value, LONG defaultValue);
BOOL PX_ULong(CPropExchange* px, const char* name, ULONG& value, ULONG defaultValue);
BOOL PX_Color(CPropExchange* px, const char* name, OLE_COLOR& value, OLE_COLOR defaultValue);

namespace corvane::ole {

// Over a property bag; errors of single properties go to `log` and the property takes its default.
class BagPropExchange : public CPropExchange {
public:
    BagPropExchange(IPropertyBag* bag, IErrorLog* log, BOOL loading, BOOL saveAll);
    BOOL ExchangeProp(const char* name, VARTYPE type, void* value, const void* defaultValue) override;

private:
    IPropertyBag* bag_;
    IErrorLog* log_;
    BOOL saveAll_;
};

// Over the framework's property set: loading reads `set`, saving fills it.
class SetPropExchange : public CPropExchange {
public:
    SetPropExchange(PropertySet& set, BOOL loading) : CPropExchange(loading), set_(set) {}
    BOOL ExchangeProp(const char* name, VARTYPE type, void* value, const void* defaultValue) override;

private:
    PropertySet& set_;
};

// Loading the defaults alone: what a control's properties are when nothing was stored.
class ResetPropExchange : public CPropExchange {
public:
    ResetPropExchange() : CPropExchange(TRUE) {}
    BOOL ExchangeProp(const char* name, VARTYPE type, void* value, const void* defaultValue) override;
};

} // namespace corvane::ole
