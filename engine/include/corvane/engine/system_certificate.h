// An issuer's system certificate: a certificate of the user's "MY" store whose key lives in its key
// container, chosen in the import dialog, which stores it (as a serialized store) and a flag under the
// product key's subkey "Imported System Certificate". Before the issuer relies on it, a sign-then-verify
// self-test proves that the key signs and that the certificate's own public key verifies the signature.
#pragma once

#include "corvane/base/types.h"
#include "corvane/crypto/certstore.h"
#include "corvane/mfc/cstring.h"
#include "corvane/services/certificates.h"

// The text every self-test of a system certificate signs, here and in the import dialog.
inline constexpr const WCHAR* kSystemCertificateSelfTestText = u"CorvaneSystemCertificate SelfTest1";

// The flag byte; 0 when the key or the one-byte value cannot be read.
BYTE IsSystemCertificateImported();
// Writes the flag as one byte 0, creating the subkey when missing.
BOOL ClearSystemCertificateFlag();
// Stores the issuer's private-key file path in the settings and clears the flag: from then on the key file,
// not an imported certificate, is the issuer. 1 when the path was written.
BOOL SetIssuerPrivateKeyPath(CString path);
// Stores the chosen certificate (its bytes as the import dialog exports them) and then sets the flag, so
// that the flag never stands for a certificate that was not stored; 1 when both writes succeed.
BOOL StoreImportedSystemCertificate(const BYTE* bytes, DWORD size);

// Replaces the list's contents by the stored certificate's chain (root first, the certificate last) and
// runs the self-test on it. E_FAIL when nothing is stored; the import's failure as it is; E_UNEXPECTED
// for fewer than two certificates; E_FAIL when the certificate has no live context, or, after message
// ids::kSignVerifyTextFailed, when the self-test fails.
HRESULT CheckImportedSystemCertificate(IEnumCertificate* list);

// The editor's command: the import dialog, with no parent and no target list, so that the chosen
// certificate is stored as the issuer's system certificate.
void ShowImportSystemCertificateDialog();

// The text's ANSI bytes signed with the certificate's key (SHA-1, PKCS#1 v1.5, little-endian); the
// signature in task memory. 0 for a text the ANSI code page cannot write.
BOOL SignWithSystemCertificate(PCCERT_CONTEXT certificate, const WCHAR* text, BYTE** signature,
                               DWORD* length);
// 1 when the signature of the text's ANSI bytes holds under the certificate's public key.
BOOL VerifyWithSystemCertificate(const WCHAR* text, PCCERT_CONTEXT certificate, const BYTE* signature,
                                 DWORD* length);

// The text in the ANSI code page with its terminator, in task memory (CoTaskMemFree) or on the heap
// (delete[]); a null or empty text gives null and 1. 0, with nothing handed out, for a text holding a
// character the code page lacks: it is never turned into '?'.
BOOL WideToAnsi(const WCHAR* text, char** out, BOOL taskMemory);
