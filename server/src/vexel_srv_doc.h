// The server document: one inkmark object in a workbook. It owns the inkmark holder and answers the
// workbook's macros and the other inkmark objects through automation.
#pragma once

#include "corvane/com/dispatch.h"
#include "corvane/com/moniker.h"
#include "corvane/ole/server_doc.h"
#include "corvane/ole/server_item.h"
#include "corvane/services/signature.h"
#include "signature.h"

// The document's own dispatch interface (no type library: members by number or name).
inline constexpr IID IID_IVexelSrv{
    0x3AB1E7C6, 0xB40C, 0x11D1, {0xBA, 0xA7, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC5}};

// ---- the members the workbook's other inkmark objects call
inline constexpr DISPID dispidSrvIsVer = 1;
inline constexpr DISPID dispidSrvUpdateItemMoniker = 10;
inline constexpr DISPID dispidSrvIsFullObjects = 11;
inline constexpr DISPID dispidSrvVerifyDoc = 12;
// The ProgID whose class the workbook's other inkmark objects must be of.
inline constexpr char kSrvDocProgId[] = "CorvaSrv.Document";

class CVexelSrvDoc : public COleServerDoc {
public:
    CVexelSrvDoc();
    ~CVexelSrvDoc() override;

    CSignature& GetHolder() { return m_holder; }

    // How the inkmark is shown: 0 the picture only, 1 the font only, 2 both, 3 the font only because the
    // inkmark's owner imposes it.
    int GetDisplayMode();
    void SetDisplayMode(int mode) { m_displayMode = mode; }
    // Loads (0) or saves (1) the display mode in the product settings; an imposed mode is neither. 0 when
    // the settings' key cannot be opened or the value not read or written (a missing value loads as 2).
    int ExchangeDisplayMode(BOOL save);

    // The holder's state in the object's storage: read back from a storage the container opened, or
    // written into the object's storage as the holder's record and the inkmark's. E_FAIL without the
    // engine's storage object.
    HRESULT LoadStoredState(IStorage* storage);
    HRESULT SaveStoredState(IStorage* storage);

    // ---- item monikers and the workbook's other inkmark objects (peers)
    // After the container named the workbook: the holder gets the names; the first time, the object takes
    // its identifier (the stored one, else a new one once the running peers are listed) and registers its
    // item moniker for `object` (the document's IOleObject); later, a renamed workbook has every peer
    // register again under the new names. S_OK.
    HRESULT OnHostNamesChanged(LPCOLESTR application, LPCOLESTR document, IUnknown* object);
    // Registers `object` under the item moniker of these names and the inkmark's identifier, in place of
    // the previous registration. FALSE without an identifier or when the moniker cannot be made or
    // registered.
    BOOL UpdateItemMoniker(const CString& application, const CString& document, IUnknown* object);
    // Takes the registration out of the running object table.
    void RevokeItemMoniker();
    // Keeps `moniker` (one reference) in place of the previous one.
    void SetRegisteredMoniker(IMoniker* moniker);
    // Mode 0: every running peer of the workbook (application, document) registers again under this
    // document's names. Mode 1: their identifiers join the inkmark's list and their "full" answers the
    // peers-complete flag. The last continue flag: 0 when the scan could not run or a peer's identifier
    // could not be added. Whether every process answered goes to the peers-listed flag.
    BOOL ScanRunningInstances(int mode, const CString& application, const CString& document);
    // One peer of a mode 1 scan: 1 when it is this object or a later one, or its identifier was added.
    BOOL CollectPeerObject(IDispatch* peer, BOOL* continueScan, DWORD peerId);
    static BOOL IsPeerMonikerName(const CString& displayName, const CString& application,
                                  const CString& document);
    // Lists the running peers afresh before a signing or verification; the scan's result, 0 when the
    // inkmark has no identifier. The own identifier stays in the list whatever the scan found.
    BOOL RefreshPeerObjects();
    BOOL ArePeersComplete() const { return m_bPeersComplete; }
    BOOL ArePeersListed() const { return m_bPeersListed; }
    const CString& GetContainerApplication() const { return m_containerApplication; }
    const CString& GetContainerDocument() const { return m_containerDocument; }

    // ---- the embedded object: its container, verbs, storage and in-place activation
    // TRUE only for a site whose container document is an Excel 97 worksheet.
    static BOOL IsExcel97Site(IOleClientSite* site);
    // After the framework's own verb handling: the verb's flow in the holder (the verify flow for every
    // verb while the container never asked for the verb list), the document marked modified and its items
    // updated. S_FALSE for a container that is no Excel 97 worksheet.
    HRESULT DispatchVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND window,
                         LPCRECT rect);
    BOOL AreVerbsEnumerated() const { return m_bVerbsEnumerated; }
    // Marks the document modified, updates its items and ends the in-place activation.
    void OnDeactivate() override;
    // Stores nothing: the holder's state travels through the object's storage.
    void Serialize(CArchive& ar) override;

    // ---- the verbs of the object's menu: each takes (message, container window, position) and uses only
    // the window, which owns the messages and dialogs of the flow it runs
    virtual BOOL OnSignAll(MSG* message, HWND window, LPCRECT position);
    virtual BOOL OnSignSelected(MSG* message, HWND window, LPCRECT position);
    virtual BOOL OnVerify(MSG* message, HWND window, LPCRECT position);
    virtual BOOL OnVerifyOnly(MSG* message, HWND window, LPCRECT position);
    virtual BOOL OnProperties(MSG* message, HWND window, LPCRECT position);
    virtual BOOL OnAbout(MSG* message, HWND window, LPCRECT position);
    virtual BOOL OnDisplayOptions(MSG* message, HWND window, LPCRECT position);
    virtual BOOL OnSigningModeOptions(MSG* message, HWND window, LPCRECT position);

protected:
    IUnknown* GetInterface(REFIID riid) override;
    COleServerItem* OnGetEmbeddedItem() override;
    std::span<const OleVerbName> GetOleVerbs() const override;

private:
    // Automation members, by their numbers.
    HRESULT IsVer(corvane::DispatchCall& call);
    HRESULT IsSelected(corvane::DispatchCall& call);
    HRESULT ObjectID(corvane::DispatchCall& call);
    HRESULT SetSelectedCells(corvane::DispatchCall& call);
    HRESULT SetCells(corvane::DispatchCall& call);
    HRESULT GetSelectedCells(corvane::DispatchCall& call);
    HRESULT GetObjectCells(corvane::DispatchCall& call);
    HRESULT SetUnsignedState(corvane::DispatchCall& call);
    // Automation members of the workbook's other inkmark objects.
    HRESULT UpdateItemMonikerMember(corvane::DispatchCall& call);
    HRESULT IsFullObjects(corvane::DispatchCall& call);
    // Automation members that verify: as the verify verb without a window, and a peer's or a macro's
    // verification (the flag offers signing and lists the peers afresh).
    HRESULT VerifyObject(corvane::DispatchCall& call);
    HRESULT VerifyDoc(corvane::DispatchCall& call);
    // Before the holder's first signing, the workbook's earlier inkmarks are listed afresh and the holder
    // told whether all of them were found.
    void RefreshPeers();
    // The stored range's cells on the active sheet; null when there is none.
    IDispatch* StoredRange();
    friend const corvane::DispatchTable<CVexelSrvDoc>& SrvDocMembers();

    class XDispatch : public InterfacePart<IDispatch, CVexelSrvDoc> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetTypeInfoCount(UINT* count) override;
        HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
        HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
        HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;
    };

    XDispatch m_xDispatch{*this};
    CSignature m_holder;
    int m_displayMode = 0;
    ISignatureStorage* m_pSignatureStorage = nullptr;

    // ---- the item moniker and the peers
    CString m_containerApplication;
    CString m_containerDocument;
    BOOL m_bHostNamesSeen = FALSE;
    DWORD m_dwRotCookie = 0;
    IMoniker* m_pRegisteredMoniker = nullptr;
    BOOL m_bPeersComplete = TRUE;
    BOOL m_bPeersListed = TRUE;
    DWORD m_dwOwnObjectId = 0;

    // ---- the embedded object's own interface parts: they check the container and add the inkmark's
    // flows and state to the framework's behaviour
    class XSrvOleObject : public XOleObject {
    public:
        using XOleObject::XOleObject;
        HRESULT SetClientSite(IOleClientSite* site) override;
        HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) override;
        HRESULT Close(DWORD saveOption) override;
        HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                       LPCRECT rect) override;
        HRESULT EnumVerbs(IEnumOLEVERB** verbs) override;

    private:
        CVexelSrvDoc& Document() { return static_cast<CVexelSrvDoc&>(m_owner); }
    };

    class XSrvPersistStorage : public XPersistStorage {
    public:
        using XPersistStorage::XPersistStorage;
        HRESULT Load(IStorage* storage) override;
        HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;

    private:
        CVexelSrvDoc& Document() { return static_cast<CVexelSrvDoc&>(m_owner); }
    };

    XSrvOleObject m_xSrvOleObject{*this};
    XSrvPersistStorage m_xSrvPersistStorage{*this};
    BOOL m_bVerbsEnumerated = FALSE;
};
