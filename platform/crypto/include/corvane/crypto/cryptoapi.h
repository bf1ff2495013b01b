// The CryptoAPI subset the suite calls: providers over named key containers, RSA key pairs, RC4 session
// keys, SHA-1 and MD5 hash objects, key blobs in CryptoAPI's documented byte layouts, signatures and random
// bytes. Every call returns TRUE or FALSE and leaves its error (an NTE_* code or a Win32 error) for
// GetLastError.
//
// Whatever the provider name or the key length asked for, RSA keys are made with 2048 bits and RC4 keys with
// 128 bits; keys of any length are read. Numbers in blobs and signatures are little-endian, as CryptoAPI
// stores them.
#pragma once

#include "corvane/base/last_error.h"
#include "corvane/base/types.h"

using HCRYPTPROV = ULONG_PTR;
using HCRYPTKEY = ULONG_PTR;
using HCRYPTHASH = ULONG_PTR;
using ALG_ID = UINT;

// Provider types and the name of the provider asked for when none is configured.
inline constexpr DWORD PROV_RSA_FULL = 1;
inline constexpr const char* MS_DEF_PROV_A = "Microsoft Base Cryptographic Provider v1.0";

// CryptAcquireContextA flags.
inline constexpr DWORD CRYPT_NEWKEYSET = 0x8;
inline constexpr DWORD CRYPT_DELETEKEYSET = 0x10;
// A provider on no named container, for hashes and public keys; nothing of it is kept.
inline constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;

// Key specs of a container's two key pairs.
inline constexpr DWORD AT_KEYEXCHANGE = 1;
inline constexpr DWORD AT_SIGNATURE = 2;

// Algorithms.
inline constexpr ALG_ID CALG_MD5 = 0x8003;
inline constexpr ALG_ID CALG_SHA = 0x8004;
inline constexpr ALG_ID CALG_SHA1 = CALG_SHA;
inline constexpr ALG_ID CALG_RSA_SIGN = 0x2400;
inline constexpr ALG_ID CALG_RSA_KEYX = 0xA400;
inline constexpr ALG_ID CALG_RC4 = 0x6801;

// CryptGenKey and CryptImportKey flags; the upper 16 bits of CryptGenKey's flags ask for a key length,
// which is not followed (see above).
inline constexpr DWORD CRYPT_EXPORTABLE = 0x1;
inline constexpr DWORD CRYPT_CREATE_SALT = 0x4;

// Blob types and the blob version written.
inline constexpr BYTE SIMPLEBLOB = 0x1;
inline constexpr BYTE PUBLICKEYBLOB = 0x6;
inline constexpr BYTE PRIVATEKEYBLOB = 0x7;
inline constexpr BYTE CUR_BLOB_VERSION = 2;

// Provider results.
inline constexpr HRESULT NTE_BAD_UID = hresult(0x80090001);
inline constexpr HRESULT NTE_BAD_HASH = hresult(0x80090002);
inline constexpr HRESULT NTE_BAD_KEY = hresult(0x80090003);
inline constexpr HRESULT NTE_BAD_LEN = hresult(0x80090004);
inline constexpr HRESULT NTE_BAD_DATA = hresult(0x80090005);
inline constexpr HRESULT NTE_BAD_SIGNATURE = hresult(0x80090006);
inline constexpr HRESULT NTE_BAD_VER = hresult(0x80090007);
inline constexpr HRESULT NTE_BAD_ALGID = hresult(0x80090008);
inline constexpr HRESULT NTE_BAD_FLAGS = hresult(0x80090009);
inline constexpr HRESULT NTE_BAD_TYPE = hresult(0x8009000A);
inline constexpr HRESULT NTE_BAD_KEY_STATE = hresult(0x8009000B);
inline constexpr HRESULT NTE_BAD_HASH_STATE = hresult(0x8009000C);
inline constexpr HRESULT NTE_NO_KEY = hresult(0x8009000D);
inline constexpr HRESULT NTE_NO_MEMORY = hresult(0x8009000E);
inline constexpr HRESULT NTE_EXISTS = hresult(0x8009000F);
inline constexpr HRESULT NTE_BAD_PROV_TYPE = hresult(0x80090014);
inline constexpr HRESULT NTE_BAD_PUBLIC_KEY = hresult(0x80090015);
inline constexpr HRESULT NTE_BAD_KEYSET = hresult(0x80090016);
inline constexpr HRESULT NTE_BAD_KEYSET_PARAM = hresult(0x8009001F);
inline constexpr HRESULT NTE_FAIL = hresult(0x80090020);

// Providers. A null container name is the user's default container. CRYPT_NEWKEYSET makes the container
// (NTE_EXISTS when there is one), CRYPT_DELETEKEYSET removes it with its keys and hands out no provider,
// flags 0 open an existing one (NTE_BAD_KEYSET when there is none), CRYPT_VERIFYCONTEXT (with no
// container name) gives a provider of its own that no name reaches.
BOOL CryptAcquireContextA(HCRYPTPROV* prov, LPCSTR container, LPCSTR provider, DWORD provType, DWORD flags);
BOOL CryptReleaseContext(HCRYPTPROV prov, DWORD flags);
BOOL CryptGenRandom(HCRYPTPROV prov, DWORD length, BYTE* buffer);

// Keys. AT_KEYEXCHANGE/CALG_RSA_KEYX and AT_SIGNATURE/CALG_RSA_SIGN make a key pair that replaces the
// container's pair of that spec; CALG_RC4 makes a session key that belongs to the handle alone.
BOOL CryptGenKey(HCRYPTPROV prov, ALG_ID alg, DWORD flags, HCRYPTKEY* key);
BOOL CryptGetUserKey(HCRYPTPROV prov, DWORD keySpec, HCRYPTKEY* key);
BOOL CryptDestroyKey(HCRYPTKEY key);
// A new handle to a copy of `key` as it stands: a copied RC4 key runs its own stream on from where the
// original's stood, so two threads each with a copy never share a stream. `reserved` must be null and
// `flags` 0.
BOOL CryptDuplicateKey(HCRYPTKEY key, DWORD* reserved, DWORD flags, HCRYPTKEY* newKey);

// Imports a PUBLICKEYBLOB, a PRIVATEKEYBLOB (whose pair then becomes the container's pair of the blob's
// algorithm) or a SIMPLEBLOB, unwrapped by `wrapKey` or, when that is 0, by the container's exchange pair.
BOOL CryptImportKey(HCRYPTPROV prov, const BYTE* data, DWORD dataLength, HCRYPTKEY wrapKey, DWORD flags,
                    HCRYPTKEY* key);
// With `data` null only the size is given; a buffer too small gives ERROR_MORE_DATA (a Win32 code, as the
// other argument errors) and the size. A SIMPLEBLOB is wrapped by the RSA key `wrapKey`; key pairs are
// exported unwrapped (wrapKey 0), the private half only from a key made or imported with CRYPT_EXPORTABLE.
BOOL CryptExportKey(HCRYPTKEY key, HCRYPTKEY wrapKey, DWORD blobType, DWORD flags, BYTE* data, DWORD* length);

// Hash objects (CALG_SHA1, CALG_MD5). A hash that was signed takes no more data.
BOOL CryptCreateHash(HCRYPTPROV prov, ALG_ID alg, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash);
BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags);
BOOL CryptDestroyHash(HCRYPTHASH hash);

// Signs the hash with the container's key pair `keySpec` (PKCS#1 v1.5 with the hash's DigestInfo; the
// signature little-endian). A description is hashed after the data as its UTF-16LE characters without
// terminator, the ANSI text turned wide through the code page. With `signature` null only the size is given
// and the hash is left as it was.
BOOL VantrelHashA(HCRYPTHASH hash, DWORD keySpec, LPCSTR description, DWORD flags, BYTE* signature,
                  DWORD* length);
// The counterpart: NTE_BAD_SIGNATURE when the signature does not hold.
BOOL CryptVerifySignatureA(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                           LPCSTR description, DWORD flags);
// The same with the description's own UTF-16 characters, hashed as given.
BOOL CryptVerifySignatureW(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                           LPCWSTR description, DWORD flags);

// RC4 in place; the key stream runs on from call to call until a call with `final` TRUE, after which it
// starts again. A hash object given along takes the plain bytes.
BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length,
                  DWORD bufferLength);
BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length);
