// ISecurity: the Security object of AmbrIS, the suite's door to its own keys. Every method returns an
// HRESULT; memory handed out is task memory that the caller frees.
#pragma once

#include "corvane/services/identifiers.h"
#include "corvane/services/records.h"

// The declaration order fixes the virtual table, so implementers and callers must be built against
// the same order.
struct ISecurity : IUnknown {
    virtual HRESULT DecryptData(LPWSTR lpszPassword, BYTE* pInitKeyData, ULONG dwInitKeyDataLen,
                                ULONG dwDataCount, BYTE** ppEncData, ULONG* pdwEncDataLen, BYTE** ppData,
                                ULONG* pdwDataLen) = 0;
    // The two buffer pairs stand in the opposite order from DecryptData: plain data first here,
    // encrypted data first there. Their types are identical, so the compiler does not notice a
    // swap.
    virtual HRESULT EncryptData(LPWSTR lpszPassword, BYTE* pInitKeyData, ULONG dwInitKeyDataLen,
                                ULONG dwDataCount, BYTE** ppData, ULONG* pdwDataLen, BYTE** ppEncData,
                                ULONG* pdwEncDataLen) = 0;
    // The type is a bit set, 1 | 2 = 3 for both parts, but there is a single record to fill.
    virtual HRESULT GetData(AMBR_SECURITY_DATA_TYPE AmbrSecDataType, RAW_SIGNDATA* pData) = 0;
    virtual HRESULT SetData(AMBR_SECURITY_DATA_TYPE AmbrSecDataType, RAW_SIGNDATA* pData) = 0;
    virtual HRESULT SignText(LPWSTR lpszPassword, LPWSTR lpszText, BYTE* lpPrivateKey, ULONG dwPrivateKeyLen,
                             BYTE* lpSignCode, ULONG dwSignCodeLen, BYTE** ppSignature,
                             ULONG* pdwSignatureLen) = 0;
    // Checks with the public key what SignText signed with the private one; the sign code is an
    // input to both.
    virtual HRESULT VerifyText(LPWSTR lpszText, BYTE* lpPublicKey, ULONG dwPublicKeyLen, BYTE* lpSignCode,
                               ULONG dwSignCodeLen, BYTE* pSignature, ULONG dwSignatureLen) = 0;
    // Hands out two separate buffers, so the caller has two to free.
    virtual HRESULT GenerateKeyPair(BYTE** lpPrivateKey, ULONG* lpdwPrivateKeyLen, BYTE** lpPublicKey,
                                    ULONG* lpdwPublicKeyLen) = 0;
    virtual HRESULT CreateData(AMBR_SECURITY_DATA_TYPE AmbrSecDataType) = 0;
    virtual HRESULT IsValid() = 0;
    // The certificate arguments are system certificate contexts of the caller's process.
    virtual HRESULT SignTextX509(BYTE* pCertCtx, LPWSTR wstrText, BYTE** ppSignature, ULONG* dwSigLen) = 0;
    // The certificate has no length parameter because it is a context; the signature is plain
    // bytes and needs one.
    virtual HRESULT VerifyX509(LPWSTR wstrText, BYTE* pX509Cert, BYTE* sigBuff, ULONG sigBuffLen) = 0;
    virtual HRESULT VerifyX509ByIssuer(BYTE* pX509) = 0;
    virtual HRESULT CreateRandomData(ULONG dwDataCount, BYTE** ppData, ULONG* pdwDataLength) = 0;
};
CORVANE_INTERFACE(ISecurity, IUnknown, IID_ISecurity)
