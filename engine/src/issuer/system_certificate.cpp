// The issuer's system certificate: its flag under the product key, the self-test of the imported
// certificate, and its ANSI texts.
#include "corvane/engine/system_certificate.h"

#include "context/registry_names.h"
#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/ui/window_constants.h"
#include "issuer/system_cert_crypto.h"

#include <cstring>
#include <memory>

using namespace corvane::engine;

namespace {

// The "Imported System Certificate" subkey, opened for reading.
BOOL OpenImportedCertificateKey(KeyHolder& subkey) {
    // Closing the product key on return does not affect the subkey, which has a handle of its own.
    // RegOpenKeyExA makes no key, so a missing subkey is a plain failure.
    KeyHolder product;
    return OpenProductRegistryKey(product.put()) &&
           RegOpenKeyExA(product.get(), RegistryName(ids::kRegImportedSystemCertificate), 0, KEY_READ,
                         subkey.put()) == ERROR_SUCCESS;
}

// Whether the list's last certificate passes the sign-then-verify self-test.
bool PassesSelfTest(PCCERT_CONTEXT certificate) {
    BYTE* signature = nullptr;
    DWORD length = 0;
    if (!SignWithSystemCertificate(certificate, kSystemCertificateSelfTestText, &signature, &length))
        return false;
    // Goes through the same pair of functions that other callers use, so the test covers the text
    // conversion as well as the key. The signature is task memory and is freed before the result
    // is returned, whether it held or not.
    const bool verified =
        VerifyWithSystemCertificate(kSystemCertificateSelfTestText, certificate, signature, &length);
    CoTaskMemFree(signature);
    return verified;
}

} // namespace

// Returns the stored byte itself, with 0 standing for a missing key, a missing value or a failed
// read.
BYTE IsSystemCertificateImported() {
    KeyHolder subkey;
    if (!OpenImportedCertificateKey(subkey))
        return 0;
    BYTE flag = 0;
    // Room for one byte only: a longer value makes the query fail with ERROR_MORE_DATA and counts
    // as not imported.
    DWORD size = 1;
    if (RegQueryValueExA(subkey.get(), RegistryName(ids::kRegIsSystemCertificate), nullptr, nullptr, &flag,
                         &size) != ERROR_SUCCESS)
        return 0;
    return flag;
}

// Writes 0 over the flag rather than deleting anything, so the imported certificate's bytes stay
// in the registry.
BOOL ClearSystemCertificateFlag() {
    KeyHolder subkey;
    if (!OpenProductRegistryKey(subkey.put()) ||
        !DescendInto(subkey, RegistryName(ids::kRegImportedSystemCertificate)))
        return FALSE;
    const BYTE zero = 0;
    return RegSetValueExA(subkey.get(), RegistryName(ids::kRegIsSystemCertificate), 0, REG_BINARY, &zero,
                          1) == ERROR_SUCCESS;
}

BOOL SetIssuerPrivateKeyPath(CString path) {
    const BOOL written = WriteProductString(ids::kRegIssuerKey, ids::kRegPathName, path);
    // The start-up check tries a flagged system certificate before the key file, so choosing a key
    // file has to lower the flag for that file to be used. The result tells only whether the path
    // was written.
    ClearSystemCertificateFlag();
    return written;
}

BOOL StoreImportedSystemCertificate(const BYTE* bytes, DWORD size) {
    KeyHolder subkey;
    if (!OpenProductRegistryKey(subkey.put()) ||
        !DescendInto(subkey, RegistryName(ids::kRegImportedSystemCertificate)))
        return FALSE;
    const BYTE flag = 1;
    // The certificate is written before the flag, and && stops at the first failure, so this call
    // never raises the flag for bytes it could not store. The value holding the bytes has the same
    // name as its subkey.
    return RegSetValueExA(subkey.get(), RegistryName(ids::kRegImportedSystemCertificate), 0, REG_BINARY,
                          bytes, size) == ERROR_SUCCESS &&
           RegSetValueExA(subkey.get(), RegistryName(ids::kRegIsSystemCertificate), 0, REG_BINARY, &flag,
                          1) == ERROR_SUCCESS;
}

// Reads the stored bytes, imports them into the caller's list and tests the last certificate
// there. The imported certificates stay in the list on return, so clearing it is left to the
// caller.
HRESULT CheckImportedSystemCertificate(IEnumCertificate* list) {
    KeyHolder subkey;
    BYTE* stored = nullptr;
    DWORD size = 0;
    if (!list || !OpenImportedCertificateKey(subkey) ||
        CRegKey(subkey.get())
                .QueryBinaryValue(RegistryName(ids::kRegImportedSystemCertificate), &stored, &size) !=
            ERROR_SUCCESS)
        return E_FAIL;
    // Takes over the buffer from the query, so every return below frees it.
    const std::unique_ptr<BYTE[]> bytes(stored);
    if (const HRESULT hr = list->ImportX509(bytes.get(), size); FAILED(hr))
        return hr;
    ULONG count = 0;
    list->GetCertificatesCount(&count);
    // One certificate alone is not enough: the import must leave at least two in the list. With
    // three, count - 1 picks index 2, the last one, for the self-test.
    if (count < 2)
        return E_UNEXPECTED;
    ICertificate* chosen = nullptr;
    if (const HRESULT hr = list->GetCertificateByIndex(count - 1, &chosen); FAILED(hr))
        return hr;
    DWORD handle = 0;
    if (!GetCertFieldDword(chosen, "X509 pointer", &handle))
        return E_FAIL;
    // A certificate without a live context cannot be tested, so it is not taken as passing.
    const PCCERT_CONTEXT certificate = corvane::crypto::contextFromHandle(handle);
    if (!corvane::crypto::certificateFacts(certificate))
        return E_FAIL;
    if (!PassesSelfTest(certificate)) {
        // The failed self-test has a message of its own here; the other failures are reported only
        // through the result.
        MessageBoxByText(CString(LoadEngineString(ids::kSignVerifyTextFailed)), MB_ICONEXCLAMATION, TRUE, 0);
        return E_FAIL;
    }
    return S_OK;
}

void ShowImportSystemCertificateDialog() {
    EngineDialogs().RunImportSystemCertificate(nullptr, nullptr);
}

BOOL SignWithSystemCertificate(PCCERT_CONTEXT certificate, const WCHAR* text, BYTE** signature,
                               DWORD* length) {
    // The signer is a temporary, so the key spec it records is lost with it; a caller that needs
    // keySpec must keep a CSystemCertCrypto of its own.
    return CSystemCertCrypto().SignText(certificate, text, signature, length);
}

BOOL VerifyWithSystemCertificate(const WCHAR* text, PCCERT_CONTEXT certificate, const BYTE* signature,
                                 DWORD* length) {
    // The length comes by pointer but is only read; a null one fails. The distinct error codes of
    // VerifyText shrink to FALSE here.
    return length && SUCCEEDED(CSystemCertCrypto().VerifyText(text, certificate, signature, *length));
}

// Gives a NUL-terminated ANSI copy that the caller owns. When taskMemory is set it is freed with
// CoTaskMemFree, otherwise with delete[]; mixing the two would corrupt the heap.
BOOL WideToAnsi(const WCHAR* text, char** out, BOOL taskMemory) {
    if (!out)
        return FALSE;
    *out = nullptr;
    // A null or empty text succeeds with *out left null, so callers must be ready for a null
    // result after TRUE.
    if (!text || !*text)
        return TRUE;
    bool lossy = false;
    const std::string ansi = corvane::wideToAnsi(text, &lossy);
    // A character the code page cannot hold fails the call, since a replacement character would
    // silently change the text being signed or verified.
    if (lossy)
        return FALSE;
    char* buffer = taskMemory ? static_cast<char*>(CoTaskMemAlloc(ansi.size() + 1))
                              : new (std::nothrow) char[ansi.size() + 1];
    if (!buffer)
        return FALSE;
    std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    *out = buffer;
    return TRUE;
}
