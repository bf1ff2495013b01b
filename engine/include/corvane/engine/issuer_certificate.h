// The issuer ("DMK editor"): its certificate, a child of the suite's built-in master whose private key
// signs every signer certificate the editor makes. Creating it (with its key pair, private-key file and a
// certificate request file for the administration), taking a signed request file back into use as a
// trusted editor certificate, signing with the issuer key, proving the issuer's key and certificate, the
// editor's start-up check, and the texts and dialog of certificate errors.
//
// An issuer certificate that nobody signed yet counts for the first thirty days after its "Valid From
// Date:" only, whatever its "Certificate role" (the chain verifier's rule for the issuer's place), and
// taking one into use asks the user whether to trust it.
#pragma once

#include "corvane/engine/cert_info.h"
#include "corvane/services/certificates.h"

class CSecurityContext;
class CWnd;

// The editor's commands (register 1, sign 0, no parent from the menu and the Cannot-save dialog). Each
// shows its own messages and answers 1 or 0.
BOOL CreateIssuerCertificate(BOOL registerIt, BOOL signIt, CWnd* parent);
BOOL UseIssuerCertificate();
// The start-up check: 0 only when the user chose Exit in the Cannot-save dialog.
BOOL CheckIssuerCredentials();

// Signs `cert` with the issuer key (asked for and loaded when `key` is null) and verifies it against
// `parent`; a key loaded here is wiped and freed, a key passed in stays the caller's.
BOOL SignCertificate(ICertificate* cert, ICertificate* parent, CSecurityContext* ctx, BOOL checkKeyFile,
                     BYTE* key, DWORD keyLen);
// Stores `cert` (serialised alone) as a trusted editor certificate under its id and display name.
BOOL RegisterIssuerCertificate(IEnumCertificate* list, ICertificate* cert);
BOOL SetCertificateFields(ICertificate* cert, const CCertInfo& info, const CString& certificateId,
                          const CString& parentId);

// Loads the key file, adds the list's master (loading the suite's own when the list has none) and the
// registered editor certificate of the file's id to the list, verifies the certificate against the
// master and proves that the key belongs to it. Once the file is read the key copy is the caller's (to
// wipe and free) whatever the result. On success the list holds master and issuer certificate.
BOOL LoadIssuerKeyAndCertificate(const CString& keyPath, IEnumCertificate* list, ISecurity* security,
                                 CString* certificateId, BYTE** key, DWORD* keyLen);
// 1 when a text signed with `key` verifies under the certificate's "Public Key".
BOOL VerifyIssuerKeyPair(const BYTE* key, DWORD keyLen, ICertificate* cert, ISecurity* security);
// The display name, and the ten other text fields joined in the order the key proof signs them.
BOOL BuildCertificateText(ICertificate* cert, CString* displayName, CString* text);

// The certificate-state dialog for a verification result, and with a given state; the trust choice.
int ShowCertificateState(ICertificate* cert, HRESULT hr, CWnd* parent);
int RunCertificateStateDialog(ICertificate* cert, int state, CWnd* parent);
// 1 when at least one editor certificate is registered as trusted.
BOOL HasTrustedEditorCertificates();
// The text of a certificate result 0x80300200..0x8030020A; empty for any other value.
CString CertificateErrorText(HRESULT hr);
// Why a chain that failed with `hr` leaves its inkmark unverified: an issuer this computer does not know or
// trust, the certificate result's own text, or that the certificates could not be checked.
UINT ChainFailureReason(HRESULT hr);

// Where the certificate sheet puts a request file that is to be mailed: the owner's name made into one
// safe file-name component (separators, control characters and leading dots become '_', at most 80
// characters, "certificate" for none) plus ".crf", in a new folder that only the user may enter, made
// under the temporary folder. 0 when the folder cannot be made.
BOOL MakeMailedRequestPath(const CString& ownerName, CString* path);
// The same for any file handed to the composer: `name` made into one component, plus `extension`.
BOOL MakeMailedFilePath(const CString& name, const char* extension, CString* path);
