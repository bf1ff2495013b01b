/*
 * Supplies the control and property page that the framework's tests embed. Two static factories
 * create them, and SampleClasses registers both with COM for as long as it lives. Calls by name or
 * id go through the table in Members, verbs through GetVerbMap, and saving and loading through
 * DoPropExchange. The verb handlers only record that they ran, for the tests to read.
 */
#include "sample_control.h"

#include "corvane/base/strings.h"
#include "corvane/com/runtime.h"
#include "corvane/ole/control_module.h"
#include "corvane/ui/dc.h"

#include <gtest/gtest.h>

namespace {

// The ids are used elsewhere: 1 by GetUserTypeNameID, 3 as the page's caption and 101 as the hello
// verb's name.
constexpr corvane::StringResource kStrings[] = {
    {1, "Sample"},
    {2, "Sample Page"},
    {3, "Look"},
    {101, "Say hello"},
};
const corvane::StringTable strings(kStrings);

const COleObjectFactory controlFactory(kSampleClass, CreateOleObject<SampleControl>, "Sample.1");
// Without a ProgID the page can be found by its class id only.
const COleObjectFactory pageFactory(kSamplePageClass, CreateOleObject<SamplePage>, nullptr);

DWORD publish(REFCLSID clsid) {
    corvane::ComPtr<IClassFactory> factory;
    EXPECT_EQ(COleObjectFactory::GetClassObject(clsid, IID_IClassFactory, factory.putVoid()), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(CoRegisterClassObject(clsid, factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    // The local reference ends here; COM's own keeps the factory until the cookie is revoked.
    return cookie;
}

} // namespace

SampleControl::SampleControl() {
    // The addresses are passed, so the ids must outlive the control, as these constants do.
    InitializeIIDs(&kSampleDispatch, &kSampleEvents);
}

void SampleControl::OnDraw(CDC* dc, const CRect& bounds, const CRect&) {
    dc->FillSolidRect(&bounds, RGB(0, 0, 255));
}

void SampleControl::DoPropExchange(CPropExchange* px) {
    DWORD version = MAKELONG(0, 1);
    // The version, 1.0 as 0x00010000, is exchanged ahead of the properties.
    px->ExchangeVersion(version, MAKELONG(0, 1), TRUE);
    COleControl::DoPropExchange(px);
    // The default 7 must match the member's initial value, since a property at its default may be
    // left out when saved.
    PX_Long(px, "Count", count, 7);
}

std::span<const COleControl::VerbEntry> SampleControl::GetVerbMap() const {
    // Static because the returned span only points at the entries.
    static const VerbEntry verbs[] = {
        {OLEIVERB_SHOW, 0, Verb(&SampleControl::OnShowVerb)},
        {kHelloVerb, 101, Verb(&SampleControl::OnHello)},
    };
    return verbs;
}

BOOL SampleControl::OnHello(MSG*, HWND parent, LPCRECT) {
    ++hellos;
    helloParent = parent;
    return TRUE;
}

BOOL SampleControl::OnShowVerb(MSG*, HWND, LPCRECT) {
    shown.push_back(OLEIVERB_SHOW);
    return TRUE;
}

const corvane::DispatchTable<SampleControl>& SampleControl::Members() {
    static const corvane::DispatchMember<SampleControl> members[] = {
        {"Count", kCountId, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, &SampleControl::CountProperty},
        {"Answer", kAnswerId, DISPATCH_METHOD, &SampleControl::Answer},
    };
    static const corvane::DispatchTable<SampleControl> table(members);
    return table;
}

HRESULT SampleControl::GetControlIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) {
    return Members().getIDsOfNames(names, count, ids);
}

HRESULT SampleControl::InvokeControlMember(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                           UINT* argumentError) {
    return Members().invoke(*this, member, flags, params, result, argumentError);
}

HRESULT SampleControl::CountProperty(corvane::DispatchCall& call) {
    if (call.flags() & DISPATCH_PROPERTYPUT) {
        corvane::Variant value;
        // Converted before anything is stored, so a value that is no number leaves the count and
        // the changed mark alone.
        if (HRESULT hr = call.value(VT_I4, *value.get()); FAILED(hr))
            return hr;
        count = value->lVal;
        SetModifiedFlag();
        return S_OK;
    }
    // Null when the caller wants no result.
    if (VARIANT* result = call.result()) {
        result->vt = VT_I4;
        result->lVal = count;
    }
    return S_OK;
}

HRESULT SampleControl::Answer(corvane::DispatchCall& call) {
    if (VARIANT* result = call.result()) {
        result->vt = VT_I4;
        result->lVal = 42;
    }
    return S_OK;
}

SamplePage::SamplePage()
    : COlePropertyPage(
          DialogTemplate{
              300, "Look page", 120, 60, {{400, ControlKind::Static, "Nothing to set", 5, 5, 100, 10}}},
          3) {}

SampleClasses::SampleClasses()
    : controlCookie_(publish(kSampleClass)), pageCookie_(publish(kSamplePageClass)) {}

SampleClasses::~SampleClasses() {
    // Each registration is ended by its own cookie, not by its class id.
    CoRevokeClassObject(controlCookie_);
    CoRevokeClassObject(pageCookie_);
}
