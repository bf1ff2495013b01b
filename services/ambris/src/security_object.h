// CSecurity, the object behind the Security class: a provider on a temporary key container of its own, a
// key set (an RSA exchange pair and an RC4 session key wrapped by it) that callers save and restore as
// the "CSign" record, enciphering, signing and random bytes.
#pragma once

#include "corvane/crypto/cryptoapi.h"
#include "corvane/services/common/free_threaded.h"
#include "corvane/services/security.h"
#include "kept_keys.h"
#include "key_record.h"

#include <mutex>
#include <string>

namespace corvane::services {

class CSecurity : public FreeThreadedObject<ISecurity> {
public:
    explicit CSecurity(ModuleLock* module) : FreeThreadedObject(module) {}
    ~CSecurity() override;

    HRESULT finalConstruct() override;
    // The temporary container this object works in.
    const std::string& containerName() const { return containerName_; }

    HRESULT DecryptData(LPWSTR lpszPassword, BYTE* pInitKeyData, ULONG dwInitKeyDataLen, ULONG dwDataCount,
                        BYTE** ppEncData, ULONG* pdwEncDataLen, BYTE** ppData, ULONG* pdwDataLen) override;
    HRESULT EncryptData(LPWSTR lpszPassword, BYTE* pInitKeyData, ULONG dwInitKeyDataLen, ULONG dwDataCount,
                        BYTE** ppData, ULONG* pdwDataLen, BYTE** ppEncData, ULONG* pdwEncDataLen) override;
    HRESULT GetData(AMBR_SECURITY_DATA_TYPE AmbrSecDataType, RAW_SIGNDATA* pData) override;
    HRESULT SetData(AMBR_SECURITY_DATA_TYPE AmbrSecDataType, RAW_SIGNDATA* pData) override;
    HRESULT SignText(LPWSTR lpszPassword, LPWSTR lpszText, BYTE* lpPrivateKey, ULONG dwPrivateKeyLen,
                     BYTE* lpSignCode, ULONG dwSignCodeLen, BYTE** ppSignature,
                     ULONG* pdwSignatureLen) override;
    HRESULT VerifyText(LPWSTR lpszText, BYTE* lpPublicKey, ULONG dwPublicKeyLen, BYTE* lpSignCode,
                       ULONG dwSignCodeLen, BYTE* pSignature, ULONG dwSignatureLen) override;
    HRESULT GenerateKeyPair(BYTE** lpPrivateKey, ULONG* lpdwPrivateKeyLen, BYTE** lpPublicKey,
                            ULONG* lpdwPublicKeyLen) override;
    HRESULT CreateData(AMBR_SECURITY_DATA_TYPE AmbrSecDataType) override;
    HRESULT IsValid() override;
    HRESULT SignTextX509(BYTE* pCertCtx, LPWSTR wstrText, BYTE** ppSignature, ULONG* dwSigLen) override;
    HRESULT VerifyX509(LPWSTR wstrText, BYTE* pX509Cert, BYTE* sigBuff, ULONG sigBuffLen) override;
    HRESULT VerifyX509ByIssuer(BYTE* pX509) override;
    HRESULT CreateRandomData(ULONG dwDataCount, BYTE** ppData, ULONG* pdwDataLength) override;

private:
    enum class Direction { Encipher, Decipher };

    void acquire();
    void reacquire();
    bool providerReady() const { return hProv_ != 0 && acquired_; }
    // The thread's last error stored and mapped to the result; or a stored error mapped.
    HRESULT mappedError();
    HRESULT mapped() const;
    bool keySetComplete() const;
    HRESULT ensureExchangePair();
    // Whether the container's exchange pair is the key set's, by its public key blob.
    bool containerHoldsExchangePair();
    HRESULT importExchangePair();
    HRESULT runCipher(Direction direction, LPWSTR password, BYTE* initKey, ULONG initKeyLength, ULONG count,
                      BYTE** input, ULONG* inputLengths, BYTE** output, ULONG* outputLengths);
    // The cipher key of a call, its own to destroy: the session key, or the key derived from it and a
    // non-empty password.
    HRESULT cipherKey(LPWSTR password, HCRYPTKEY& key);
    // A key of the call's own for a key blob that SignText or VerifyText is given: the last one imported
    // from the same bytes, or the blob imported now.
    BOOL importedKey(KeptKeys& kept, std::span<const BYTE> blob, HCRYPTKEY& key);
    HRESULT exportInto(HCRYPTKEY key, HCRYPTKEY wrapKey, DWORD blobType, std::vector<BYTE>& blob);
    HRESULT exportToTask(HCRYPTKEY key, DWORD blobType, BYTE** out, ULONG* length);

    std::mutex mutex_; // guards making the container name and acquiring
    HCRYPTPROV hProv_ = 0;
    bool acquired_ = false;
    DWORD lastError_ = 0;
    std::string containerName_;
    std::string providerName_;
    DWORD providerType_ = PROV_RSA_FULL;
    KeySetBlobs keys_;

    // Keys derived from the session key and a password, by a digest of session key blob and password
    // (kept_keys.h): a few at once, as a change of password runs the old and the new one and
    // free-threaded callers may each bring their own.
    KeptKeys passwordKeys_{4};
    // The last private and public key that signing and verifying imported, by a digest of their blob: a
    // document is signed and verified piece by piece with one key.
    KeptKeys privateKeys_{1};
    KeptKeys publicKeys_{1};
    // The session key as its wrapped blob unwraps, by a digest of the exchange pair's public key and that
    // blob: every record of a file read or written is ciphered with it.
    KeptKeys sessionKeys_{1};
};

} // namespace corvane::services
