// The interfaces around the signature data object: its host's IAppHosting and IModuleChooser, the
// object's ISignatureData, the storage object's ISignatureStorage and the marker interface ISignatureDraw.
#pragma once

#include "corvane/services/identifiers.h"
#include "corvane/services/records.h"

// No methods of its own; the signature data object only stores it.
struct IAppHosting : IUnknown {};
CORVANE_INTERFACE(IAppHosting, IUnknown, IID_IAppHosting)

// No methods of its own.
struct ISignatureDraw : IUnknown {};
CORVANE_INTERFACE(ISignatureDraw, IUnknown, IID_ISignatureDraw)

// Implemented by the host of a signature data object: hands out the asked-for interface itself, with a
// reference that the caller owns.
struct IModuleChooser : IUnknown {
    virtual HRESULT AmbrQueryInterface(AMBR_QI_INTERFACE qiInterface, IUnknown** pInterface) = 0;
};
CORVANE_INTERFACE(IModuleChooser, IUnknown, IID_IModuleChooser)

struct ISignatureData : IUnknown {
    virtual HRESULT Initialize(IAppHosting* pAppHosting, IModuleChooser* pModuleChooser) = 0;
    virtual HRESULT LoadSignature(AMBRSTGMEDIUM* pMedium, ULONG dwFlags) = 0;
    virtual HRESULT SaveSignature(AMBRSTGMEDIUM* pMedium, ULONG dwFlags) = 0;
    virtual HRESULT LoadKey(AMBRSTGMEDIUM* pMedium, BYTE** ppKeyData, ULONG* lpdwDataLen,
                            LPWSTR* lpszKeyID) = 0;
    virtual HRESULT SaveKey(AMBRSTGMEDIUM* pMedium, BYTE* pKeyData, ULONG dwDataLen, LPWSTR lpszKeyID,
                            LONG bEncrypted) = 0;
    virtual HRESULT SignText(LPWSTR lpszText) = 0;
    virtual HRESULT VerifyText(LPWSTR lpszText) = 0;
    virtual HRESULT Login(LPWSTR lpszPassword, AMBRSTGMEDIUM* pMedium) = 0;
    virtual HRESULT ShowProperties(SP_MODE spMode) = 0;
};
CORVANE_INTERFACE(ISignatureData, IUnknown, IID_ISignatureData)

struct ISignatureStorage : IUnknown {
    virtual HRESULT LoadData(AMBRSTGMEDIUM* pMedium, RAW_SIGNDATA** ppSignData, ULONG* pdwCount) = 0;
    virtual HRESULT LoadDataSingle(AMBRSTGMEDIUM* pMedium, RAW_SIGNDATA** ppSignData, ULONG dwIndex) = 0;
    virtual HRESULT SaveData(AMBRSTGMEDIUM* pMedium, RAW_SIGNDATA* pSignData, ULONG dwCount) = 0;
};
CORVANE_INTERFACE(ISignatureStorage, IUnknown, IID_ISignatureStorage)
