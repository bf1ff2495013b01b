// A small control and property page on the framework, published in this process under their classes, for
// the framework's tests to embed in the test container.
#pragma once

#include "corvane/ole/control.h"
#include "corvane/ole/property_page.h"

inline constexpr CLSID kSampleClass{0x5A3E0001, 0x7B21, 0x4C11, {0x8E, 0x01, 0, 0, 0, 0, 0, 0x01}};
inline constexpr CLSID kSamplePageClass{0x5A3E0002, 0x7B21, 0x4C11, {0x8E, 0x01, 0, 0, 0, 0, 0, 0x02}};
inline constexpr IID kSampleDispatch{0x5A3E0003, 0x7B21, 0x4C11, {0x8E, 0x01, 0, 0, 0, 0, 0, 0x03}};
inline constexpr IID kSampleEvents{0x5A3E0004, 0x7B21, 0x4C11, {0x8E, 0x01, 0, 0, 0, 0, 0, 0x04}};

inline constexpr DISPID kCountId = 1;
inline constexpr DISPID kAnswerId = 2;
inline constexpr LONG kHelloVerb = 1;

class SampleControl : public COleControl {
public:
    SampleControl();

    LONG count = 7;
    int hellos = 0;
    HWND helloParent = nullptr;
    std::vector<LONG> shown; // verbs that reached the control's own show handler

    const CLSID& GetControlClassID() const override { return kSampleClass; }
    UINT GetUserTypeNameID() const override { return 1; }
    DWORD GetMiscStatus() const override { return OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE; }
    void OnDraw(CDC* dc, const CRect& bounds, const CRect& invalid) override;
    void DoPropExchange(CPropExchange* px) override;
    std::span<const CLSID> GetPropPageIDs() const override { return {&kSamplePageClass, 1}; }
    std::span<const VerbEntry> GetVerbMap() const override;
    HRESULT GetControlIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) override;
    HRESULT InvokeControlMember(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                UINT* argumentError) override;

private:
    BOOL OnHello(MSG* message, HWND parent, LPCRECT rect);
    BOOL OnShowVerb(MSG* message, HWND parent, LPCRECT rect);
    HRESULT CountProperty(corvane::DispatchCall& call);
    HRESULT Answer(corvane::DispatchCall& call);
    static const corvane::DispatchTable<SampleControl>& Members();
};

class SamplePage : public COlePropertyPage {
public:
    SamplePage();
};

// Publishes both classes in this process while it lives.
class SampleClasses {
public:
    SampleClasses();
    ~SampleClasses();

private:
    DWORD controlCookie_ = 0;
    DWORD pageCookie_ = 0;
};
