// The control: its identity, automation members, verbs, mouse and menu, display mode and properties.
#include "vexel_ctrl.h"

#include "about_dlg.h"
#include "control_strings.h"
#include "corvane/base/text.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "corvane/ui/menu.h"
#include "corvane/ui/message_box.h"

namespace {

// OLEMISC_SETCLIENTSITEFIRST asks the container to hand over its site before it loads the control;
// DoPropExchange needs that site while loading.
constexpr DWORD kMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
// Both numbers feed the version of the persistent properties and the Version automation property,
// so a change here alters stored data as well as what scripts read.
constexpr WORD kVersionMajor = 1;
constexpr WORD kVersionMinor = 0;

// The verbs a container lists, numbered from 1 in the order they are offered.
constexpr LONG kVerbVerify = 1;
constexpr LONG kVerbVerifyThisOnly = 2;
constexpr LONG kVerbProperties = 3;
constexpr LONG kVerbSign = 4;
constexpr LONG kVerbDisplayOptions = 5;
constexpr LONG kVerbAbout = 6;

// Menu commands of the context menu.
constexpr UINT kCommandSign = vexel::ids::kSignTheDocument;
constexpr UINT kCommandVerify = vexel::ids::kVerifyTheInkmark;
constexpr UINT kCommandProperties = vexel::ids::kInkmarkProperties;
constexpr UINT kCommandDisplayOptions = vexel::ids::kDisplayOptions;
constexpr UINT kCommandAbout = vexel::ids::kAbout;

// A caller that wants no result passes none, and nothing is written. Otherwise the old content is
// cleared before the type changes, and any nonzero BOOL becomes VARIANT_TRUE, which is -1 and not
// 1.
void setBool(corvane::DispatchCall& call, BOOL value) {
    if (VARIANT* result = call.result()) {
        VariantClear(result);
        result->vt = VT_BOOL;
        result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
}

void setLong(corvane::DispatchCall& call, LONG value) {
    if (VARIANT* result = call.result()) {
        VariantClear(result);
        result->vt = VT_I4;
        result->lVal = value;
    }
}

// Argument `index` as ANSI text (characters the code page lacks become '?'); null for none.
bool textArgument(corvane::DispatchCall& call, UINT index, CString& text) {
    corvane::Variant value;
    // A null BSTR counts as no argument, and `text` then stays as the caller made it.
    if (FAILED(call.argument(index, VT_BSTR, *value.get())) || !value->bstrVal)
        return false;
    text = CString(static_cast<LPCWSTR>(value->bstrVal));
    return true;
}

// A missing argument and one that cannot be converted both read as 0, so callers cannot tell them
// from a 0 that was passed.
LONG longArgument(corvane::DispatchCall& call, UINT index) {
    corvane::Variant value;
    return SUCCEEDED(call.argument(index, VT_I4, *value.get())) ? value->lVal : 0;
}

} // namespace

CVexelCtrl::CVexelCtrl() {
    m_signature.SetOwner(this);
    InitializeIIDs(&DIID__DVexel, &DIID__DVexelEvents);
    // A failure is kept as null, which tells the destructor that there is no storage to release.
    if (FAILED(GetSignatureStorage(&m_pSignatureStorage)))
        m_pSignatureStorage = nullptr;
    // Loads the user's saved mode. The result can be ignored: when nothing usable is stored, the
    // mode is kDisplayBoth, unless the inkmark's owner forces font only.
    ExchangeDisplayMode(FALSE);
}

CVexelCtrl::~CVexelCtrl() {
    if (m_pSignatureStorage)
        ReleaseSignatureStorage();
    // The member is emptied before the release, so code that runs during Release cannot find the
    // old pointer in it.
    if (IMoniker* moniker = std::exchange(m_pContainerMoniker, nullptr))
        moniker->Release();
}

void CVexelCtrl::OnFinalRelease() {
    // The registration is withdrawn while the control is still whole; the base call may end the
    // object's life, so no member should be touched after it.
    RevokeItemMoniker();
    COleControl::OnFinalRelease();
}

const CLSID& CVexelCtrl::GetControlClassID() const {
    return CLSID_Vexel;
}

UINT CVexelCtrl::GetUserTypeNameID() const {
    return vexel::ids::kTypeName;
}

DWORD CVexelCtrl::GetMiscStatus() const {
    return kMiscStatus;
}

std::span<const CLSID> CVexelCtrl::GetPropPageIDs() const {
    return {&CLSID_VexelPropPage, 1};
}

// Gives the address of an interface part embedded in this object, without adding a reference here.
// Null means that the control has no part of its own for `riid`.
IUnknown* CVexelCtrl::QueryOwnInterface(REFIID riid) {
    if (riid == IID_IOleObject)
        return &m_xVexelOleObject;
    if (riid == IID_IPersistStorage)
        return &m_xVexelPersistStorage;
    if (riid == IID_IPersistPropertyBag)
        return &m_xVexelPersistPropertyBag;
    if (riid == IID_IDataObject)
        return &m_xVexelDataObject;
    if (riid == IID_IPersistFile)
        return &m_xPersistFile;
    if (riid == IID_IAdviseSink)
        return &m_xAdviseSink;
    return nullptr;
}

void CVexelCtrl::OnDraw(CDC* dc, const CRect& bounds, const CRect&) {
    m_signature.Draw(dc, bounds);
}

// ---- display mode -----------------------------------------------------------------------------------------

void CVexelCtrl::ForceDisplayModeWhenOwnerChose() {
    // This overwrites the mode itself and not just the answer, so a mode loaded earlier is lost
    // from the member; the registry still holds the user's choice.
    if (m_signature.Inkmark().GetShowOption())
        m_displayMode = kDisplayFontOnlyForced;
}

int CVexelCtrl::GetDisplayMode() {
    ForceDisplayModeWhenOwnerChose();
    return m_displayMode;
}

// The forced mode is applied first, and with it the call succeeds without reading or writing the
// value.
BOOL CVexelCtrl::ExchangeDisplayMode(BOOL save) {
    ForceDisplayModeWhenOwnerChose();
    HKEY key = nullptr;
    if (!OpenProductRegistryKey(&key))
        return FALSE;
    // The one handle variable serves the product key and then the subkey, and each way out from
    // here closes it once.
    if (!CreateSubkeyById(&key, vexel::ids::kDisplayOptionsKey)) {
        RegCloseKey(key);
        return FALSE;
    }
    BOOL ok = TRUE;
    // The same string names both the subkey and the value inside it.
    const CString valueName = LoadEngineString(vexel::ids::kDisplayOptionsKey);
    // The forced mode belongs to the inkmark and not to the user. Skipping the write keeps it from
    // replacing the saved choice, and skipping the read keeps the saved choice from undoing it.
    if (m_displayMode != kDisplayFontOnlyForced) {
        DWORD mode = DWORD(m_displayMode);
        if (save) {
            ok = RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                                sizeof mode) == ERROR_SUCCESS;
        } else {
            DWORD type = 0, size = sizeof mode;
            // Only a REG_DWORD of exactly four bytes is taken. A missing value, another type or
            // another size falls back to kDisplayBoth and reports failure, though the control
            // remains usable.
            if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&mode), &size) !=
                    ERROR_SUCCESS ||
                type != REG_DWORD || size != sizeof mode) {
                m_displayMode = kDisplayBoth;
                ok = FALSE;
            } else {
                m_displayMode = int(mode);
            }
        }
    }
    RegCloseKey(key);
    return ok;
}

// ---- persistent properties --------------------------------------------------------------------------------

void CVexelCtrl::DoPropExchange(CPropExchange* px) {
    // The version is exchanged ahead of the base class's properties. MAKELONG puts the major
    // number in the high word, so 1 and 0 give 0x00010000.
    DWORD version = MAKELONG(kVersionMinor, kVersionMajor);
    px->ExchangeVersion(version, MAKELONG(kVersionMinor, kVersionMajor), TRUE);
    COleControl::DoPropExchange(px);
    // Saving, and loading in a host without a property bag, end here; the rest only obtains the
    // page's moniker.
    if (!m_bPropertyBagHost || !px->IsLoading())
        return;
    // In an HTML page the control keeps its page's moniker, to read the page it signs.
    IOleClientSite* site = GetClientSite();
    if (!site) {
        AfxMessageBox("Invalid client site !!");
        return;
    }
    // The mark set after a failed page read is good for one load: it is cleared here, and the load
    // after this one asks for the moniker again.
    if (m_bSkipMonikerRequest) {
        m_bSkipMonikerRequest = FALSE;
        return;
    }
    // A moniker already held is kept. Asking again would overwrite the pointer and lose the
    // reference that the destructor releases.
    if (m_pContainerMoniker)
        return;
    // OLEWHICHMK_CONTAINER asks for the moniker of the container's document instead of the
    // control's own, and OLEGETMONIKER_FORCEASSIGN has one assigned if there is none yet. Success
    // with a null pointer is treated as a failure too; the user is told, but the properties stay
    // loaded.
    if (FAILED(site->GetMoniker(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_CONTAINER, &m_pContainerMoniker)) ||
        !m_pContainerMoniker) {
        m_pContainerMoniker = nullptr;
        AfxMessageBox("Invalid Moniker... Try saving your file.");
    }
}

// ---- verbs ------------------------------------------------------------------------------------------------

std::span<const COleControl::VerbEntry> CVexelCtrl::GetVerbMap() const {
    // The table is static because the returned span only points at it. OLEIVERB_SHOW and
    // OLEIVERB_OPEN carry string 0 and share the handler of verb 1, so showing or opening the
    // control starts a verification.
    static const VerbEntry verbs[] = {
        {OLEIVERB_SHOW, 0, Verb(&CVexelCtrl::OnVerifyDocumentVerb)},
        {OLEIVERB_OPEN, 0, Verb(&CVexelCtrl::OnVerifyDocumentVerb)},
        {kVerbVerify, vexel::ids::kVerifyTheInkmark, Verb(&CVexelCtrl::OnVerifyDocumentVerb)},
        {kVerbVerifyThisOnly, vexel::ids::kVerifyThisOnly, Verb(&CVexelCtrl::OnVerifyThisOnlyVerb)},
        {kVerbProperties, vexel::ids::kInkmarkProperties, Verb(&CVexelCtrl::OnPropertiesVerb)},
        {kVerbSign, vexel::ids::kSignTheDocument, Verb(&CVexelCtrl::OnSignVerb)},
        {kVerbDisplayOptions, vexel::ids::kDisplayOptions, Verb(&CVexelCtrl::OnDisplayOptionsVerb)},
        {kVerbAbout, vexel::ids::kAbout, Verb(&CVexelCtrl::OnAboutVerb)},
    };
    return verbs;
}

// Does nothing once the holder has passed its first signing. Before that the order matters:
// m_bPeersComplete is handed to the holder only after the refresh, so that the holder judges by
// the current set of inkmarks.
void CVexelCtrl::RefreshBeforeFirstSigning() {
    if (!m_signature.IsFirstSigning())
        return;
    RefreshPeerObjects();
    m_signature.SetPreviousValid(m_bPeersComplete);
}

BOOL CVexelCtrl::OnVerifyDocumentVerb(MSG* message, HWND parent, LPCRECT rect) {
    RefreshBeforeFirstSigning();
    // A control refused by an Excel 97 worksheet first comes forward in place, where its message shows.
    if (m_signature.IsExcel97() && !IsInPlaceActive())
        OnEdit(message, parent, rect);
    // A property bag host means an HTML page and any other host a document, and each has its own
    // holder flow. The verb reports TRUE whatever the flow answers.
    if (m_bPropertyBagHost)
        m_signature.VerifyPage(GetClientSite(), parent, TRUE);
    else
        m_signature.VerifyDocument(GetClientSite(), parent, TRUE, FALSE);
    return TRUE;
}

// Unlike the full verification, this collects no peers. In a document the last two arguments mean
// no offer to sign and verify only; in a page the call is the same as for the ordinary verify
// verb.
BOOL CVexelCtrl::OnVerifyThisOnlyVerb(MSG*, HWND parent, LPCRECT) {
    if (m_bPropertyBagHost)
        m_signature.VerifyPage(GetClientSite(), parent, TRUE);
    else
        m_signature.VerifyDocument(GetClientSite(), parent, FALSE, TRUE);
    return TRUE;
}

BOOL CVexelCtrl::OnPropertiesVerb(MSG* message, HWND parent, LPCRECT rect) {
    return OnProperties(message, parent, rect);
}

BOOL CVexelCtrl::OnProperties(MSG*, HWND parent, LPCRECT) {
    // The holder's answer goes back to the container here, where the other verbs report TRUE
    // regardless.
    return m_bPropertyBagHost ? m_signature.PageProperties(parent)
                              : m_signature.DocumentProperties(GetClientSite(), parent);
}

BOOL CVexelCtrl::OnSignVerb(MSG*, HWND parent, LPCRECT) {
    // The peers have to be collected before the holder signs, because its first signing depends on
    // whether the earlier inkmarks are valid.
    RefreshBeforeFirstSigning();
    if (m_bPropertyBagHost)
        m_signature.SignPage(parent);
    else
        m_signature.SignDocument(GetClientSite(), parent);
    return TRUE;
}

BOOL CVexelCtrl::OnDisplayOptionsVerb(MSG*, HWND, LPCRECT) {
    // Reads the registry again, so the dialog opens on the latest saved choice, which another
    // control may have changed since this one was created.
    ExchangeDisplayMode(FALSE);
    CDisplayOptionsDlg dialog;
    dialog.m_mode = m_displayMode;
    if (dialog.DoModal() != IDOK)
        return TRUE;
    m_displayMode = dialog.m_mode;
    // The save applies the owner's option first. If the user picks kDisplayBoth while the owner
    // forces font only, the mode returns to kDisplayFontOnlyForced and nothing is written.
    ExchangeDisplayMode(TRUE);
    // Redrawn in the new mode.
    m_signature.VerifyDocument(GetClientSite(), OwnWindow(), TRUE, FALSE);
    return TRUE;
}

BOOL CVexelCtrl::OnAboutVerb(MSG*, HWND parent, LPCRECT) {
    ShowControlAbout(parent);
    return TRUE;
}

// ---- mouse and menu ---------------------------------------------------------------------------------------

void CVexelCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
    COleControl::OnLButtonDblClk(flags, point);
    if (m_bPropertyBagHost)
        m_signature.VerifyPage(GetClientSite(), OwnWindow(), TRUE);
    else
        m_signature.VerifyDocument(GetClientSite(), OwnWindow(), TRUE, FALSE);
}

void CVexelCtrl::OnRButtonDown(UINT flags, CPoint point) {
    CPoint screen = point;
    // The mouse position is relative to the client area but GetWindowRect and TrackPopupMenu use
    // screen coordinates, so a copy is converted; the base handler still gets the original point.
    ClientToScreen(&screen);
    CRect window;
    GetWindowRect(&window);
    if (IsInPlaceActive() && window.PtInRect(screen)) {
        CMenu menu;
        menu.CreatePopupMenu();
        // Each command number is also the id of its string, so one number gives both the text
        // shown and the value OnCommand switches on.
        for (UINT command : {kCommandSign, kCommandVerify, kCommandProperties, kCommandDisplayOptions})
            menu.AppendMenu(MF_STRING, command, LoadEngineString(command));
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, kCommandAbout, LoadEngineString(kCommandAbout));
        // The control is the menu's owner window, which is why the chosen command arrives in
        // OnCommand.
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
        menu.DestroyMenu();
    }
    COleControl::OnRButtonDown(flags, point);
}

BOOL CVexelCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    IOleClientSite* site = GetClientSite();
    // The command number is in the low word; the high word tells where the command came from and
    // is ignored. The flows' results are dropped, as TRUE only says that the command was handled.
    switch (LOWORD(wParam)) {
    case kCommandSign:
        m_bPropertyBagHost ? m_signature.SignPage(OwnWindow()) : m_signature.SignDocument(site, OwnWindow());
        return TRUE;
    case kCommandVerify:
        m_bPropertyBagHost ? m_signature.VerifyPage(site, OwnWindow(), TRUE)
                           : m_signature.VerifyDocument(site, OwnWindow(), TRUE, FALSE);
        return TRUE;
    case kCommandProperties:
        m_bPropertyBagHost ? m_signature.PageProperties(OwnWindow())
                           : m_signature.DocumentProperties(site, OwnWindow());
        return TRUE;
    case kCommandAbout:
        // The null message and rectangle are fine for this handler and the next, since neither
        // uses them.
        return OnAboutVerb(nullptr, OwnWindow(), nullptr);
    case kCommandDisplayOptions:
        return OnDisplayOptionsVerb(nullptr, OwnWindow(), nullptr);
    default:
        return COleControl::OnCommand(wParam, lParam);
    }
}

// ---- automation -------------------------------------------------------------------------------------------

const corvane::DispatchTable<CVexelCtrl>& CVexelCtrl::Members() {
    // Each row ties a name to its dispatch id and handler, and the same table serves name lookup
    // and invocation, so a new member needs one row here besides its handler.
    constexpr WORD property = DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT;
    constexpr WORD method = DISPATCH_METHOD;
    // Read-only properties take the put too, to refuse it with the framework's error.
    static const corvane::DispatchMember<CVexelCtrl> members[] = {
        {"Signed", dispidSigned, property, &CVexelCtrl::GetSigned},
        {"Verified", dispidVerified, property, &CVexelCtrl::GetVerified},
        {"Version", dispidVersion, property, &CVexelCtrl::GetVersion},
        {"HTMLLoaded", dispidHTMLLoaded, property, &CVexelCtrl::HTMLLoadedProperty},
        {"IsValid", dispidIsValid, property, &CVexelCtrl::IsValidProperty},
        {"ObjectID", dispidObjectID, property, &CVexelCtrl::ObjectIDProperty},
        {"About", dispidAbout, method, &CVexelCtrl::About},
        {"SignData", dispidSignData, method, &CVexelCtrl::SignData},
        {"VerifyData", dispidVerifyData, method, &CVexelCtrl::VerifyData},
        {"LoadFromFile", dispidLoadFromFile, method, &CVexelCtrl::LoadFromFile},
        {"ShowProperties", dispidShowProperties, method, &CVexelCtrl::ShowProperties},
        {"UpdateItemMoniker", dispidUpdateItemMoniker, method, &CVexelCtrl::UpdateItemMonikerMethod},
        {"IsFullObjects", dispidIsFullObjects, method, &CVexelCtrl::IsFullObjects},
        {"VerifyDoc", dispidVerifyDoc, method, &CVexelCtrl::VerifyDoc},
    };
    // Built on the first call and shared by all controls; the control a call is meant for comes in
    // through `*this` in InvokeControlMember.
    static const corvane::DispatchTable<CVexelCtrl> table(members);
    return table;
}

HRESULT CVexelCtrl::GetControlIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) {
    return Members().getIDsOfNames(names, count, ids);
}

HRESULT CVexelCtrl::InvokeControlMember(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                        UINT* argumentError) {
    return Members().invoke(*this, member, flags, params, result, argumentError);
}

HRESULT CVexelCtrl::GetSigned(corvane::DispatchCall& call) {
    if (call.flags() & DISPATCH_PROPERTYPUT)
        return CTL_E_SETNOTSUPPORTED;
    // Any state other than kStateUnsigned counts, so a true answer does not say that the inkmark
    // was verified.
    setBool(call, m_signature.GetState() != kStateUnsigned);
    return S_OK;
}

HRESULT CVexelCtrl::GetVerified(corvane::DispatchCall& call) {
    if (call.flags() & DISPATCH_PROPERTYPUT)
        return CTL_E_SETNOTSUPPORTED;
    setBool(call, m_signature.GetState() == kStateVerified);
    return S_OK;
}

HRESULT CVexelCtrl::GetVersion(corvane::DispatchCall& call) {
    if (call.flags() & DISPATCH_PROPERTYPUT)
        return CTL_E_SETNOTSUPPORTED;
    if (VARIANT* result = call.result()) {
        VariantClear(result);
        result->vt = VT_R4;
        // The minor number counts hundredths: 1 and 0 give 1.0, and a minor number of 5 would give
        // 1.05.
        result->fltVal = float(kVersionMajor) + float(kVersionMinor) / 100.0f;
    }
    return S_OK;
}

HRESULT CVexelCtrl::HTMLLoadedProperty(corvane::DispatchCall& call) {
    if (call.flags() & DISPATCH_PROPERTYPUT) {
        corvane::Variant value;
        // A value that cannot be converted to a boolean is refused with the conversion's error
        // before the flag or the modified mark changes.
        if (HRESULT hr = call.value(VT_BOOL, *value.get()); FAILED(hr))
            return hr;
        m_bHTMLLoaded = value->boolVal ? TRUE : FALSE;
        SetModifiedFlag();
        return S_OK;
    }
    setBool(call, m_bHTMLLoaded);
    return S_OK;
}

// Writing is taken and ignored; only the modified flag records it.
HRESULT CVexelCtrl::IsValidProperty(corvane::DispatchCall& call) {
    if (call.flags() & DISPATCH_PROPERTYPUT) {
        SetModifiedFlag();
        return S_OK;
    }
    setBool(call, m_signature.GetState() == kStateVerified);
    return S_OK;
}

HRESULT CVexelCtrl::ObjectIDProperty(corvane::DispatchCall& call) {
    if (call.flags() & DISPATCH_PROPERTYPUT) {
        SetModifiedFlag();
        return S_OK;
    }
    DWORD id = 0;
    // A holder without identifiers answers 0. The cast keeps the 32 bits, so an identifier from
    // 0x80000000 up reads as negative in a script: 0x80000001 becomes -2147483647.
    if (!m_signature.GetLastObjectID(&id))
        id = 0;
    setLong(call, LONG(id));
    return S_OK;
}

HRESULT CVexelCtrl::About(corvane::DispatchCall&) {
    ShowControlAbout(OwnWindow());
    return S_OK;
}

// The holder's member is passed as a pointer, so three automation methods share one body. It gets
// null when the script gave no text, and a failure shows only in the boolean result, since the
// call itself returns S_OK.
HRESULT CVexelCtrl::TextMethod(corvane::DispatchCall& call, BOOL (CSignature::*run)(const char*)) {
    CString text;
    const bool given = textArgument(call, 0, text);
    setBool(call, (m_signature.*run)(given ? static_cast<const char*>(text) : nullptr));
    return S_OK;
}

HRESULT CVexelCtrl::SignData(corvane::DispatchCall& call) {
    return TextMethod(call, &CSignature::SignData);
}

HRESULT CVexelCtrl::VerifyData(corvane::DispatchCall& call) {
    return TextMethod(call, &CSignature::VerifyData);
}

HRESULT CVexelCtrl::ShowProperties(corvane::DispatchCall& call) {
    return TextMethod(call, &CSignature::ShowProperties);
}

// The answer is inverted: false when the inkmark was loaded, true when it was not (scripts rely on it).
HRESULT CVexelCtrl::LoadFromFile(corvane::DispatchCall& call) {
    corvane::Variant name;
    const bool given = SUCCEEDED(call.argument(0, VT_BSTR, *name.get())) && name->bstrVal;
    // The path stays in UTF-16 instead of going through textArgument, which would turn characters
    // outside the code page into '?' and so name another file. Without a path the holder gets null
    // and lets the user pick.
    const std::u16string path = given ? std::u16string(name->bstrVal, SysStringLen(name->bstrVal)) : u"";
    const BOOL loaded = m_signature.LoadFromFile(given ? path.c_str() : nullptr);
    setBool(call, !loaded);
    // The loaded inkmark may carry its owner's font-only option, so the mode is brought in line at
    // once.
    ForceDisplayModeWhenOwnerChose();
    return S_OK;
}

HRESULT CVexelCtrl::UpdateItemMonikerMethod(corvane::DispatchCall& call) {
    CString application, object;
    textArgument(call, 0, application);
    textArgument(call, 1, object);
    corvane::Variant unknown;
    // The pointer is borrowed from `unknown`, so that variant has to live until UpdateItemMoniker
    // returns. A missing third argument gives null, and missing names stay empty strings.
    IUnknown* toRegister =
        SUCCEEDED(call.argument(2, VT_UNKNOWN, *unknown.get())) ? unknown->punkVal : nullptr;
    setBool(call, UpdateItemMoniker(application, object, toRegister));
    return S_OK;
}

HRESULT CVexelCtrl::IsFullObjects(corvane::DispatchCall& call) {
    // Until the first signing has been passed the answer is FALSE without a check; afterwards the
    // quick check runs with no owner window.
    setBool(call, m_signature.IsFirstSigning() ? FALSE : m_signature.CheckPreviousInkmarks(nullptr, TRUE));
    return S_OK;
}

// `lParam` carries the window that owns the holder's dialogs, as a 32-bit handle.
HRESULT CVexelCtrl::VerifyDoc(corvane::DispatchCall& call) {
    const LONG forceSign = longArgument(call, 0);
    // Going through DWORD keeps a handle with its top bit set from being sign-extended in a 64-bit
    // process: 0x80000010 stays that value instead of becoming 0xFFFFFFFF80000010.
    const HWND window = reinterpret_cast<HWND>(intptr_t(DWORD(longArgument(call, 1))));
    // Peers are collected only for a request that may sign; with 0, or with the argument missing,
    // the verification runs on what the holder already knows.
    if (forceSign && m_signature.IsFirstSigning()) {
        RefreshPeerObjects();
        m_signature.SetPreviousValid(m_bPeersComplete);
    }
    // The same number serves as the offer to sign in both flows, and in a document verifyOnly
    // stays FALSE.
    setBool(call, m_bPropertyBagHost ? m_signature.VerifyPage(GetClientSite(), window, forceSign)
                                     : m_signature.VerifyDocument(GetClientSite(), window, forceSign, FALSE));
    return S_OK;
}
