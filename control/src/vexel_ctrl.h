// CVexelCtrl: the signing control a container embeds. It owns one inkmark holder and turns the container's
// requests (automation, verbs, mouse, context menu, persistence) into the holder's work; it keeps the user's
// display mode, refuses Excel 97 workbooks, and registers its inkmark in the running object table so that
// the inkmarks of one document find each other.
#pragma once

#include "corvane/ole/control.h"
#include "corvane/ole/dispatch_driver.h"
#include "corvane/services/signature.h"
#include "display_options_dlg.h"
#include "signature.h"

// Another inkmark of the document, reached through its dispatch interface.
class CVexelDriver : public COleDispatchDriver {
public:
    BOOL GetIsValid();
    BOOL VerifyDoc(LONG forceSign, LONG window);
};

class CVexelCtrl : public COleControl {
public:
    CVexelCtrl();
    ~CVexelCtrl() override;

    // ---- what the painter and the holder's page flows ask of the control
    // The display mode: 3 whenever the inkmark's owner forces font only (then also stored as the mode).
    int GetDisplayMode();
    BOOL IsPropertyBagHost() const { return m_bPropertyBagHost; }
    // The container document's moniker this control keeps, for reading the HTML page it sits in; null when
    // none is kept.
    IMoniker* GetContainerMoniker() const { return m_pContainerMoniker; }
    // After a failed read of that page: the next moniker request of this control is skipped.
    void SkipNextMonikerRequest() { m_bSkipMonikerRequest = TRUE; }
    CSignature& Holder() { return m_signature; }

    // ---- the registry of the document's inkmarks
    // The container gave new names; registers this inkmark (or re-registers all under a new name).
    void OnHostNamesChanged(LPCOLESTR application, LPCOLESTR object, IUnknown* objectToRegister);
    BOOL UpdateItemMoniker(const CString& application, const CString& object, IUnknown* objectToRegister);
    void RevokeItemMoniker();
    // Collect (1): adds the identifiers of the document's other inkmarks. Rename (0): has every inkmark
    // registered under the given names register again under this control's names.
    BOOL ScanRunningInstances(BOOL collect, const CString& application, const CString& object);
    BOOL CollectPeerObject(IDispatch* peer, BOOL* continueScan, DWORD peerId);
    static BOOL IsPeerMonikerName(const CString& displayName, const CString& application,
                                  const CString& object);
    void RefreshPeerObjects();

    // ---- persistence of the inkmark's records
    HRESULT LoadStoredState(AMBRSTGMEDIUM& medium);
    HRESULT SaveStoredState(AMBRSTGMEDIUM& medium);
    // Nonzero when the container is refused (an Excel 97 worksheet, or no site at all).
    BOOL CheckContainerClass(IOleClientSite* site);

    // ---- the display mode in the registry: save when nonzero, else load; 1 on success
    BOOL ExchangeDisplayMode(BOOL save);

    // ---- overrides
    void OnDraw(CDC* dc, const CRect& bounds, const CRect& invalid) override;
    void DoPropExchange(CPropExchange* px) override;
    BOOL OnProperties(MSG* message, HWND parent, LPCRECT rect) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // ---- the control's own interface parts, ahead of the framework's
    class XVexelOleObject : public XOleObject {
    public:
        using XOleObject::XOleObject;
        HRESULT SetClientSite(IOleClientSite* site) override;
        HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) override;
        HRESULT Close(DWORD saveOption) override;
    };
    class XVexelPersistStorage : public XPersistStorage {
    public:
        using XPersistStorage::XPersistStorage;
        HRESULT Load(IStorage* storage) override;
        HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
    };
    class XVexelPersistPropertyBag : public XPersistPropertyBag {
    public:
        using XPersistPropertyBag::XPersistPropertyBag;
        HRESULT InitNew() override;
        HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
        HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
    };
    class XVexelDataObject : public XDataObject {
    public:
        using XDataObject::XDataObject;
        HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
        HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    };
    class XPersistFile : public InterfacePart<IPersistFile, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetClassID(CLSID* clsid) override;
        HRESULT IsDirty() override;
        HRESULT Load(LPCOLESTR fileName, DWORD mode) override;
        HRESULT Save(LPCOLESTR fileName, BOOL remember) override;
        HRESULT SaveCompleted(LPCOLESTR fileName) override;
        HRESULT GetCurFile(LPOLESTR* fileName) override;
    };
    class XAdviseSink : public InterfacePart<IAdviseSink, COleControl> {
    public:
        using InterfacePart::InterfacePart;
        void OnDataChange(FORMATETC*, STGMEDIUM*) override {}
        void OnViewChange(DWORD, LONG) override {}
        void OnRename(IMoniker*) override {}
        void OnSave() override {}
        void OnClose() override {}
    };

protected:
    const CLSID& GetControlClassID() const override;
    UINT GetUserTypeNameID() const override;
    DWORD GetMiscStatus() const override;
    std::span<const CLSID> GetPropPageIDs() const override;
    std::span<const VerbEntry> GetVerbMap() const override;
    HRESULT GetControlIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) override;
    HRESULT InvokeControlMember(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                UINT* argumentError) override;
    IUnknown* QueryOwnInterface(REFIID riid) override;
    void OnFinalRelease() override;

private:
    // Verbs.
    BOOL OnVerifyDocumentVerb(MSG* message, HWND parent, LPCRECT rect);
    BOOL OnVerifyThisOnlyVerb(MSG* message, HWND parent, LPCRECT rect);
    BOOL OnPropertiesVerb(MSG* message, HWND parent, LPCRECT rect);
    BOOL OnSignVerb(MSG* message, HWND parent, LPCRECT rect);
    BOOL OnDisplayOptionsVerb(MSG* message, HWND parent, LPCRECT rect);
    BOOL OnAboutVerb(MSG* message, HWND parent, LPCRECT rect);
    // Before the first signing: the document's other inkmarks are collected again.
    void RefreshBeforeFirstSigning();

    // Automation members.
    static const corvane::DispatchTable<CVexelCtrl>& Members();
    HRESULT GetSigned(corvane::DispatchCall& call);
    HRESULT GetVerified(corvane::DispatchCall& call);
    HRESULT GetVersion(corvane::DispatchCall& call);
    HRESULT HTMLLoadedProperty(corvane::DispatchCall& call);
    HRESULT IsValidProperty(corvane::DispatchCall& call);
    HRESULT ObjectIDProperty(corvane::DispatchCall& call);
    HRESULT About(corvane::DispatchCall& call);
    HRESULT SignData(corvane::DispatchCall& call);
    HRESULT VerifyData(corvane::DispatchCall& call);
    HRESULT LoadFromFile(corvane::DispatchCall& call);
    HRESULT ShowProperties(corvane::DispatchCall& call);
    HRESULT UpdateItemMonikerMethod(corvane::DispatchCall& call);
    HRESULT IsFullObjects(corvane::DispatchCall& call);
    HRESULT VerifyDoc(corvane::DispatchCall& call);
    // A member that takes one text and answers the holder's BOOL.
    HRESULT TextMethod(corvane::DispatchCall& call, BOOL (CSignature::*run)(const char*));

    HWND OwnWindow() { return GetSafeHwnd(); }
    void ForceDisplayModeWhenOwnerChose();

    ISignatureStorage* m_pSignatureStorage = nullptr;
    CSignature m_signature;
    CString m_containerApplication;
    CString m_containerObject;
    BOOL m_bPropertyBagHost = FALSE;
    DWORD m_dwRotCookie = 0;
    BOOL m_bPeersComplete = TRUE;
    DWORD m_dwOwnObjectId = 0;
    BOOL m_bHTMLLoaded = FALSE;
    IMoniker* m_pRegisteredMoniker = nullptr;
    BOOL m_bRegistered = FALSE;
    int m_displayMode = kDisplayBoth;
    // The container document's moniker (kept per control, released with it) and the skip mark.
    IMoniker* m_pContainerMoniker = nullptr;
    BOOL m_bSkipMonikerRequest = FALSE;

    XVexelOleObject m_xVexelOleObject{*this};
    XVexelPersistStorage m_xVexelPersistStorage{*this};
    XVexelPersistPropertyBag m_xVexelPersistPropertyBag{*this};
    XVexelDataObject m_xVexelDataObject{*this};
    XPersistFile m_xPersistFile{*this};
    XAdviseSink m_xAdviseSink{*this};
};
