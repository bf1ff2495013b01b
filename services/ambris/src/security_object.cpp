/*
 * Carries out RC4 enciphering, RSA signing, key making and random bytes on one CryptoAPI provider
 * context. The key set is held as blobs in keys_, and the provider only works on copies: SetData
 * or CreateData fills the blobs, ensureExchangePair brings the pair into the container, and
 * cipherKey unwraps the session key there and may derive a password key from it. finalConstruct
 * has to run first; until a provider is acquired, the interface methods here return a mapped
 * error. CryptoAPI failures go through lastError_, which mapped turns into the result.
 */
#include "security_object.h"

#include "corvane/base/identity.h"
#include "corvane/base/little_endian.h"
#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/crypto/containers.h"
#include "corvane/crypto/key_signing.h"
#include "corvane/crypto/password_key.h"
#include "corvane/services/common/task_bytes.h"
#include "corvane/services/results.h"
#include "provider_settings.h"

#include <cstdio>
#include <ctime>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <utility>

namespace corvane::services {

namespace {

// The user name followed by the time in "%8X", made unique in the process and on the machine.
std::string newContainerName() {
    // 257 characters are the longest Windows user name, 256, and its terminator. A failed call or
    // an empty name falls back to "Default", so the stem is never empty.
    char user[257] = {};
    DWORD size = sizeof user;
    std::string stem = GetUserNameA(user, &size) && user[0] ? user : "Default";
    char time[32];
    // The time gives eight hex digits, as 1700000000 gives 6553F100; the width would pad a smaller
    // value with spaces.
    std::snprintf(time, sizeof time, "%8X", unsigned(std::time(nullptr)));
    return crypto::temporaryContainerName(stem + time);
}

bool hasText(const WCHAR* text) {
    return text && *text;
}

// Whether every character of `password` has a byte in the ANSI code page, in which the engine carries
// passwords: a key enciphered under any other password could never be opened from an inkmark.
bool fitsCodePage(LPCWSTR password) {
    // Only the flag is wanted from the conversion, so the ANSI copy of the password is wiped
    // before it is released.
    bool lossy = false;
    std::string ansi = wideToAnsi(password, &lossy);
    OPENSSL_cleanse(ansi.data(), ansi.size());
    return !lossy;
}

// The salt of a password key: a hash of the session key's stored blob, which travels with the key record.
std::vector<BYTE> saltOf(const std::vector<BYTE>& sessionBlob) {
    // The buffer starts at OpenSSL's largest digest size and shrinks to the 32 bytes SHA-256
    // wrote, so no zero tail enters the salt. The same blob gives the same salt, which lets a
    // restored key set derive the same password key again.
    std::vector<BYTE> salt(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    EVP_Digest(sessionBlob.data(), sessionBlob.size(), salt.data(), &size, EVP_sha256(), nullptr);
    salt.resize(size);
    return salt;
}

// What names a password key among the kept ones: the session key blob's length and bytes, then the
// password's.
std::vector<BYTE> passwordKeyId(const std::vector<BYTE>& sessionBlob, std::string_view passwordUtf8) {
    std::vector<BYTE> id;
    // The length in front keeps ids apart: without it, blob "AB" with password "C" and blob "A"
    // with password "BC" would both give "ABC" and share one kept key.
    putDword(id, DWORD(sessionBlob.size()));
    putBytes(id, sessionBlob);
    id.insert(id.end(), passwordUtf8.begin(), passwordUtf8.end());
    return id;
}

// Destroys its hash on every way out of a method, early returns included; 0 means none was
// created.
class HashHandle {
public:
    ~HashHandle() {
        if (handle)
            CryptDestroyHash(handle);
    }
    HCRYPTHASH handle = 0;
};

// Owns one key handle. Its address goes straight into the call that makes the key, so use an
// object for one key only: a second one would overwrite the first without destroying it. Copying
// is ruled out too, as both copies would destroy the same handle.
class KeyHandle {
public:
    ~KeyHandle() {
        if (handle)
            CryptDestroyKey(handle);
    }
    HCRYPTKEY handle = 0;
};

} // namespace

HRESULT CSecurity::finalConstruct() {
    if (const HRESULT hr = FreeThreadedObject::finalConstruct(); FAILED(hr))
        return hr;
    // A failing step does not stop construction: every later method reports the stored error.
    const ProviderSettings settings = readProviderSettings();
    providerName_ = settings.name;
    providerType_ = settings.type;
    {
        // The lock covers only the naming. acquire locks the same non-recursive mutex, so calling
        // it inside this block would deadlock.
        std::lock_guard lock(mutex_);
        containerName_ = newContainerName();
    }
    acquire();
    return S_OK;
}

CSecurity::~CSecurity() {
    if (acquired_)
        CryptReleaseContext(hProv_, 0);
    // The temporary container goes, and with it every key imported into it.
    HCRYPTPROV none = 0;
    // Deleting needs the same container, provider and type that acquire used, so these three
    // members must not change after construction. CRYPT_DELETEKEYSET yields no usable context,
    // hence nothing to release for `none`.
    CryptAcquireContextA(&none, containerName_.c_str(), providerName_.c_str(), providerType_,
                         CRYPT_DELETEKEYSET);
    for (auto* blob : {&keys_.publicKey, &keys_.privateKey, &keys_.sessionKey})
        OPENSSL_cleanse(blob->data(), blob->size());
}

void CSecurity::acquire() {
    std::lock_guard lock(mutex_);
    const char* container = containerName_.c_str();
    const char* provider = providerName_.c_str();
    bool ok = CryptAcquireContextA(&hProv_, container, provider, providerType_, 0);
    // A container that cannot be opened is made anew. Whatever is left under the name is deleted
    // first, because CRYPT_NEWKEYSET fails on an existing container; the result of the delete is
    // ignored, since usually there is nothing to delete. The new container is then closed and
    // opened the ordinary way.
    if (!ok) {
        HCRYPTPROV none = 0;
        CryptAcquireContextA(&none, container, provider, providerType_, CRYPT_DELETEKEYSET);
        ok = CryptAcquireContextA(&hProv_, container, provider, providerType_, CRYPT_NEWKEYSET);
        if (ok) {
            CryptReleaseContext(hProv_, 0);
            hProv_ = 0;
            ok = CryptAcquireContextA(&hProv_, container, provider, providerType_, 0);
        }
    }
    acquired_ = ok;
    if (!ok)
        lastError_ = GetLastError();
}

// Clears the handle and the flag before the new attempt, so providerReady says no if it fails.
// Must not be called with mutex_ held, as acquire takes it. The container may come back empty,
// which is why ensureExchangePair imports the pair again afterwards.
void CSecurity::reacquire() {
    if (acquired_)
        CryptReleaseContext(hProv_, 0);
    hProv_ = 0;
    acquired_ = false;
    acquire();
}

// Codes with the top bit set are results already, such as NTE_BAD_SIGNATURE, and pass unchanged.
// Plain Win32 codes are translated, and whatever is left, 0 included, becomes NTE_FAIL, so this
// never returns success.
HRESULT CSecurity::mapped() const {
    if (lastError_ & 0x80000000u)
        return HRESULT(lastError_);
    switch (lastError_) {
    case ERROR_INVALID_HANDLE:
        return AMBR_SEC_E_KEY_PAIR_MISSING;
    case ERROR_NOT_ENOUGH_MEMORY:
        return NTE_NO_MEMORY;
    case ERROR_INVALID_PARAMETER:
        return AMBR_SEC_E_BAD_ARGUMENT;
    default:
        return NTE_FAIL;
    }
}

// Reads the thread's last error, so a failure found by the code itself has to set one first, as
// cipherKey does for a password the code page cannot hold.
HRESULT CSecurity::mappedError() {
    lastError_ = GetLastError();
    return mapped();
}

bool CSecurity::keySetComplete() const {
    return !keys_.publicKey.empty() && !keys_.privateKey.empty() && !keys_.sessionKey.empty();
}

// Comparing public blobs is enough, since the public key identifies the pair. The size is asked
// for first, so a pair of another length is ruled out without a second export. A container with no
// exchange pair gives false, which leads to an import.
bool CSecurity::containerHoldsExchangePair() {
    KeyHandle held;
    DWORD size = 0;
    if (!CryptGetUserKey(hProv_, AT_KEYEXCHANGE, &held.handle) ||
        !CryptExportKey(held.handle, 0, PUBLICKEYBLOB, 0, nullptr, &size) || size != keys_.publicKey.size())
        return false;
    std::vector<BYTE> blob(size);
    return CryptExportKey(held.handle, 0, PUBLICKEYBLOB, 0, blob.data(), &size) && blob == keys_.publicKey;
}

HRESULT CSecurity::importExchangePair() {
    // No CryptoAPI call has failed here, so the code is stored by hand; mapped turns
    // ERROR_INVALID_HANDLE into AMBR_SEC_E_KEY_PAIR_MISSING.
    if (keys_.publicKey.empty() || keys_.privateKey.empty()) {
        lastError_ = ERROR_INVALID_HANDLE;
        return E_FAIL;
    }
    // A file tried and then taken, and every save after, bring the pair the container was given already.
    if (containerHoldsExchangePair())
        return S_OK;
    for (const auto* blob : {&keys_.publicKey, &keys_.privateKey}) {
        HCRYPTKEY key = 0;
        if (!CryptImportKey(hProv_, blob->data(), DWORD(blob->size()), 0, 0, &key)) {
            lastError_ = GetLastError();
            return E_FAIL;
        }
        // Only the handle goes: the imported pair stays in the container, where unwrapping the
        // session key finds it.
        CryptDestroyKey(key);
    }
    return S_OK;
}

HRESULT CSecurity::ensureExchangePair() {
    if (providerReady() && SUCCEEDED(importExchangePair()))
        return S_OK;
    // The container may have gone under us: acquire it anew and try once more.
    const DWORD failure = lastError_;
    reacquire();
    // If no new context can be had, the caller gets the error of acquire; otherwise that of the
    // second import. An empty pair fails both times and ends as AMBR_SEC_E_KEY_PAIR_MISSING.
    if (!acquired_)
        return mapped();
    lastError_ = failure;
    if (SUCCEEDED(importExchangePair()))
        return S_OK;
    return mapped();
}

HRESULT CSecurity::cipherKey(LPWSTR password, HCRYPTKEY& key) {
    // Unwrapping the session key is a private-key operation: once for the key set, not for every record.
    const auto importSession = [this](HCRYPTKEY* session) {
        // The public key is part of the id because the wrapped blob has meaning only with its own
        // pair: after a change of pair, the key kept for the old one no longer matches.
        std::vector<BYTE> id = keys_.publicKey;
        id.insert(id.end(), keys_.sessionKey.begin(), keys_.sessionKey.end());
        return sessionKeys_.take(
            id,
            [this](HCRYPTKEY* imported) {
                return CryptImportKey(hProv_, keys_.sessionKey.data(), DWORD(keys_.sessionKey.size()), 0, 0,
                                      imported);
            },
            session);
    };
    // A null and an empty password mean the same here: the plain session key.
    if (!hasText(password))
        return importSession(&key) ? S_OK : mappedError();
    if (!fitsCodePage(password)) {
        // mappedError reads the thread's error, so it is set here, and the caller gets
        // AMBR_SEC_E_BAD_ARGUMENT.
        SetLastError(ERROR_INVALID_PARAMETER);
        return mappedError();
    }
    std::string utf8 = wideToUtf8(password);
    std::vector<BYTE> id = passwordKeyId(keys_.sessionKey, utf8);
    const BOOL ok = passwordKeys_.take(
        id,
        [&](HCRYPTKEY* derived) {
            // The session key is needed only as input to the derivation, so its handle goes when
            // this lambda returns.
            KeyHandle session;
            return importSession(&session.handle) &&
                   crypto::derivePasswordKey(session.handle, utf8, saltOf(keys_.sessionKey), derived);
        },
        &key);
    // The id ends with the password in clear, so it is wiped along with the UTF-8 copy. `ok` is
    // looked at only afterwards, so a failed derivation wipes them too.
    OPENSSL_cleanse(utf8.data(), utf8.size());
    OPENSSL_cleanse(id.data(), id.size());
    return ok ? S_OK : mappedError();
}

// The blob itself serves as the id. Private and public keys are kept apart because each store
// holds a single key, and signing and verifying by turns would otherwise push each other's key
// out.
BOOL CSecurity::importedKey(KeptKeys& kept, std::span<const BYTE> blob, HCRYPTKEY& key) {
    return kept.take(
        blob,
        [&](HCRYPTKEY* imported) {
            return CryptImportKey(hProv_, blob.data(), DWORD(blob.size()), 0, 0, imported);
        },
        &key);
}

HRESULT CSecurity::runCipher(Direction direction, LPWSTR password, BYTE* initKey, ULONG initKeyLength,
                             ULONG count, BYTE** input, ULONG* inputLengths, BYTE** output,
                             ULONG* outputLengths) {
    if (!providerReady())
        return mapped();
    if (keys_.sessionKey.empty())
        return NTE_BAD_DATA;
    // An init key of 7 bytes is refused, while a null one passes with whatever length is given.
    if (!input || !inputLengths || !output || !outputLengths || count == 0 || (initKey && initKeyLength != 8))
        return AMBR_SEC_E_BAD_ARGUMENT;
    // All inputs are checked before the first allocation, so a bad last item leaves the output
    // arrays untouched. Empty buffers are refused, so callers have to leave empty items out.
    for (ULONG i = 0; i < count; ++i) {
        if (inputLengths[i] == 0 || !input[i])
            return AMBR_SEC_E_BAD_ARGUMENT;
    }
    if (direction == Direction::Decipher) {
        if (const HRESULT hr = ensureExchangePair(); FAILED(hr))
            return hr;
    }
    // The init key only ever fed a hash that nothing read: it changes nothing, as callers expect.
    KeyHandle key;
    if (const HRESULT hr = cipherKey(password, key.handle); FAILED(hr))
        return hr;
    // One key stream runs through all buffers, in order.
    for (ULONG i = 0; i < count; ++i) {
        if (const HRESULT hr = copyToTaskMemory({input[i], inputLengths[i]}, &output[i], &outputLengths[i]);
            FAILED(hr))
            return hr;
        // The copy is worked on in place: RC4 is a stream cipher, so the output is as long as the
        // input. Final stays FALSE to carry the stream on: after a buffer of 10 bytes, one of 5
        // uses stream bytes 10 to 14. Deciphering the buffers in another order would therefore
        // give garbage.
        BYTE* buffer = output[i];
        DWORD length = inputLengths[i];
        const BOOL ok = direction == Direction::Encipher
                            ? CryptEncrypt(key.handle, 0, FALSE, 0, buffer, &length, length)
                            : CryptDecrypt(key.handle, 0, FALSE, 0, buffer, &length);
        if (!ok)
            return mappedError();
    }
    return S_OK;
}

HRESULT CSecurity::DecryptData(LPWSTR lpszPassword, BYTE* pInitKeyData, ULONG dwInitKeyDataLen,
                               ULONG dwDataCount, BYTE** ppEncData, ULONG* pdwEncDataLen, BYTE** ppData,
                               ULONG* pdwDataLen) {
    return runCipher(Direction::Decipher, lpszPassword, pInitKeyData, dwInitKeyDataLen, dwDataCount,
                     ppEncData, pdwEncDataLen, ppData, pdwDataLen);
}

HRESULT CSecurity::EncryptData(LPWSTR lpszPassword, BYTE* pInitKeyData, ULONG dwInitKeyDataLen,
                               ULONG dwDataCount, BYTE** ppData, ULONG* pdwDataLen, BYTE** ppEncData,
                               ULONG* pdwEncDataLen) {
    return runCipher(Direction::Encipher, lpszPassword, pInitKeyData, dwInitKeyDataLen, dwDataCount, ppData,
                     pdwDataLen, ppEncData, pdwEncDataLen);
}

HRESULT CSecurity::SetData(AMBR_SECURITY_DATA_TYPE AmbrSecDataType, RAW_SIGNDATA* pData) {
    if (!providerReady())
        return mapped();
    if (!pData || !pData->lpData || pData->dwSize == 0)
        return AMBR_SEC_E_BAD_ARGUMENT;
    if (const HRESULT hr = readKeyRecord({pData->lpData, pData->dwSize}, AmbrSecDataType, keys_); FAILED(hr))
        return hr;
    // Importing now lets a pair the provider does not take fail here instead of at the first
    // DecryptData. keys_ already holds what the record brought, even when the import fails.
    if (AmbrSecDataType & KEY_EXCHANGE_DATA)
        return ensureExchangePair();
    return S_OK;
}

HRESULT CSecurity::GetData(AMBR_SECURITY_DATA_TYPE AmbrSecDataType, RAW_SIGNDATA* pData) {
    if (!providerReady())
        return mapped();
    // Both parts must be there even when the caller asks for only one of them.
    if (!keySetComplete())
        return NTE_BAD_DATA;
    if (!pData)
        return AMBR_SEC_E_BAD_ARGUMENT;
    if (AmbrSecDataType & KEY_EXCHANGE_DATA) {
        if (const HRESULT hr = ensureExchangePair(); FAILED(hr))
            return hr;
    }
    const auto record = writeKeyRecord(keys_, AmbrSecDataType);
    BYTE* bytes = nullptr;
    ULONG size = 0;
    if (FAILED(copyToTaskMemory(record, &bytes, &size)))
        return NTE_NO_MEMORY;
    pData->dwSize = size;
    pData->lpData = bytes;
    return S_OK;
}

// Exports in two calls, the first with no buffer to learn the size, the second for the bytes; the
// blob is then cut to the length really written. A wrapKey of 0 gives a blob that is not
// enciphered, as for the exchange pair.
HRESULT CSecurity::exportInto(HCRYPTKEY key, HCRYPTKEY wrapKey, DWORD blobType, std::vector<BYTE>& blob) {
    DWORD size = 0;
    if (!CryptExportKey(key, wrapKey, blobType, 0, nullptr, &size))
        return mappedError();
    if (size == 0)
        return E_INVALIDARG;
    blob.assign(size, 0);
    if (!CryptExportKey(key, wrapKey, blobType, 0, blob.data(), &size))
        return mappedError();
    blob.resize(size);
    return S_OK;
}

HRESULT CSecurity::exportToTask(HCRYPTKEY key, DWORD blobType, BYTE** out, ULONG* length) {
    if (!out || !length)
        return AMBR_SEC_E_BAD_ARGUMENT;
    std::vector<BYTE> blob;
    if (const HRESULT hr = exportInto(key, 0, blobType, blob); FAILED(hr))
        return hr;
    const HRESULT hr = copyToTaskMemory(blob, out, length);
    // The blob may be a private key in clear. The copy's result is held in `hr` so that the wipe
    // also happens when the copy fails.
    OPENSSL_cleanse(blob.data(), blob.size());
    return hr;
}

HRESULT CSecurity::CreateData(AMBR_SECURITY_DATA_TYPE AmbrSecDataType) {
    if (!providerReady())
        return mapped();
    // The parts to be replaced are emptied first, so when CryptGenKey fails the set is incomplete
    // and GetData answers NTE_BAD_DATA instead of saving the old keys as if they were new.
    if (keySetComplete()) {
        if (AmbrSecDataType & KEY_EXCHANGE_DATA) {
            keys_.publicKey.clear();
            keys_.privateKey.clear();
        }
        if (AmbrSecDataType & ENCRYPT_KEY_DATA)
            keys_.sessionKey.clear();
    }
    KeyHandle exchange;
    HRESULT hr = S_OK;
    if (AmbrSecDataType & KEY_EXCHANGE_DATA) {
        // The new pair takes the place of the container's exchange pair, so nothing has to be
        // imported afterwards. Without CRYPT_EXPORTABLE the private blob could not be exported.
        if (!CryptGenKey(hProv_, AT_KEYEXCHANGE, CRYPT_EXPORTABLE | CRYPT_CREATE_SALT, &exchange.handle))
            return mappedError();
        if (FAILED(hr = exportInto(exchange.handle, 0, PUBLICKEYBLOB, keys_.publicKey)) ||
            FAILED(hr = exportInto(exchange.handle, 0, PRIVATEKEYBLOB, keys_.privateKey)))
            return hr;
    } else if (FAILED(hr = ensureExchangePair())) {
        return hr;
    }
    if (AmbrSecDataType & ENCRYPT_KEY_DATA) {
        KeyHandle session;
        if (!CryptGenKey(hProv_, CALG_RC4, CRYPT_EXPORTABLE | CRYPT_CREATE_SALT, &session.handle))
            return mappedError();
        hr = exportInto(session.handle, exchange.handle, SIMPLEBLOB, keys_.sessionKey);
    }
    return hr;
}

HRESULT CSecurity::GenerateKeyPair(BYTE** lpPrivateKey, ULONG* lpdwPrivateKeyLen, BYTE** lpPublicKey,
                                   ULONG* lpdwPublicKeyLen) {
    if (!providerReady())
        return mapped();
    KeyHandle pair;
    // A signature pair has its own slot in the container, so the exchange pair and the key set
    // stay as they are.
    if (!CryptGenKey(hProv_, AT_SIGNATURE, CRYPT_EXPORTABLE | CRYPT_CREATE_SALT, &pair.handle))
        return mappedError();
    if (const HRESULT hr = exportToTask(pair.handle, PUBLICKEYBLOB, lpPublicKey, lpdwPublicKeyLen);
        FAILED(hr))
        return hr;
    return exportToTask(pair.handle, PRIVATEKEYBLOB, lpPrivateKey, lpdwPrivateKeyLen);
}

HRESULT CSecurity::SignText(LPWSTR lpszPassword, LPWSTR lpszText, BYTE* lpPrivateKey, ULONG dwPrivateKeyLen,
                            BYTE* lpSignCode, ULONG dwSignCodeLen, BYTE** ppSignature,
                            ULONG* pdwSignatureLen) {
    if (!providerReady())
        return mapped();
    if (!lpszText || !lpPrivateKey || !lpSignCode || !ppSignature || !pdwSignatureLen ||
        dwPrivateKeyLen == 0 || dwSignCodeLen == 0)
        return AMBR_SEC_E_BAD_ARGUMENT;
    // A private key stored under a password is deciphered for this call only.
    BYTE* deciphered = nullptr;
    ULONG decipheredLength = 0;
    // Holds references, not copies, because both variables get their values only after this object
    // is built; its destructor then sees the final pointer and length on every return.
    struct Wipe {
        BYTE*& bytes;
        ULONG& length;
        ~Wipe() {
            if (bytes)
                OPENSSL_cleanse(bytes, length);
            CoTaskMemFree(bytes);
        }
    } wipe{deciphered, decipheredLength};
    // Null means the private key was given in clear. An empty password still deciphers, with the
    // session key alone.
    if (lpszPassword) {
        if (FAILED(DecryptData(lpszPassword, nullptr, 0, 1, &lpPrivateKey, &dwPrivateKeyLen, &deciphered,
                               &decipheredLength)))
            return mappedError();
        lpPrivateKey = deciphered;
        dwPrivateKeyLen = decipheredLength;
    }
    // The text is hashed as its own UTF-16 characters, so a letter the ANSI code page lacks counts as
    // itself; for a text the code page holds these are the very bytes its ANSI form gave.
    KeyHandle key;
    HashHandle hash;
    if (!importedKey(privateKeys_, {lpPrivateKey, dwPrivateKeyLen}, key.handle) ||
        !CryptCreateHash(hProv_, CALG_SHA1, 0, 0, &hash.handle) ||
        !CryptHashData(hash.handle, lpSignCode, dwSignCodeLen, 0))
        return mappedError();
    // The first call only asks for the size, and NTE_BAD_LEN counts as an answer to that, not as a
    // failure.
    DWORD size = 0;
    if (!crypto::signHashWithKey(hash.handle, key.handle, lpszText, nullptr, &size) &&
        GetLastError() != DWORD(NTE_BAD_LEN))
        return mappedError();
    // At least one byte is asked for, so a null pointer can only mean that memory ran out.
    auto* signature = static_cast<BYTE*>(CoTaskMemAlloc(size ? size : 1));
    if (!signature)
        return E_OUTOFMEMORY;
    if (!crypto::signHashWithKey(hash.handle, key.handle, lpszText, signature, &size)) {
        CoTaskMemFree(signature);
        return mappedError();
    }
    *ppSignature = signature;
    *pdwSignatureLen = size;
    return S_OK;
}

HRESULT CSecurity::VerifyText(LPWSTR lpszText, BYTE* lpPublicKey, ULONG dwPublicKeyLen, BYTE* lpSignCode,
                              ULONG dwSignCodeLen, BYTE* pSignature, ULONG dwSignatureLen) {
    if (!providerReady())
        return mapped();
    if (!lpszText || !lpPublicKey || !lpSignCode || !pSignature || dwPublicKeyLen == 0 ||
        dwSignCodeLen == 0 || dwSignatureLen == 0)
        return AMBR_SEC_E_BAD_ARGUMENT;
    KeyHandle key;
    HashHandle hash;
    // The hash has to be fed as in SignText: SHA-1 over the sign code, then the text as the
    // description string. A signature that does not match comes back as NTE_BAD_SIGNATURE, which
    // mapped passes unchanged.
    if (!importedKey(publicKeys_, {lpPublicKey, dwPublicKeyLen}, key.handle) ||
        !CryptCreateHash(hProv_, CALG_SHA1, 0, 0, &hash.handle) ||
        !CryptHashData(hash.handle, lpSignCode, dwSignCodeLen, 0) ||
        !CryptVerifySignatureW(hash.handle, pSignature, dwSignatureLen, key.handle, lpszText, 0))
        return mappedError();
    return S_OK;
}

// Asks the provider nothing. A stored construction error shows here until a reacquire succeeds.
HRESULT CSecurity::IsValid() {
    return providerReady() ? S_OK : mapped();
}

HRESULT CSecurity::CreateRandomData(ULONG dwDataCount, BYTE** ppData, ULONG* pdwDataLength) {
    if (!providerReady())
        return mapped();
    if (!ppData || !pdwDataLength || dwDataCount == 0)
        return AMBR_SEC_E_BAD_ARGUMENT;
    auto* buffer = static_cast<BYTE*>(CoTaskMemAlloc(dwDataCount));
    if (!buffer)
        return E_OUTOFMEMORY;
    *ppData = buffer;
    // The caller's pointer is already set, so a failure has to null it again, or it would point at
    // freed memory. The length is written only on success.
    if (!CryptGenRandom(hProv_, dwDataCount, buffer)) {
        CoTaskMemFree(buffer);
        *ppData = nullptr;
        return mappedError();
    }
    *pdwDataLength = dwDataCount;
    return S_OK;
}

} // namespace corvane::services
