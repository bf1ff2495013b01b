// The server document: one inkmark object in a workbook. It owns the inkmark holder and answers the
// workbook's macros and the other inkmark objects through automation.
#pragma once

#include "corvane/com/dispatch.h"
#include "corvane/ole/server_doc.h"
#include "corvane/services/signature.h"
#include "signature.h"

// The document's own dispatch interface (no type library: members by number or name).
inline constexpr IID IID_IVexelSrv{
    0x3AB1E7C6, 0xB40C, 0x11D1, {0xBA, 0xA7, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC5}};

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

protected:
    IUnknown* GetInterface(REFIID riid) override;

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
};
