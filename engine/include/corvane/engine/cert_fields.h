// One-line access to certificate fields and Security calls with ANSI text. Names and texts are converted
// with the ANSI code page; every value the service hands out is copied and freed here; each answers 1 or 0.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/services/certificates.h"

BOOL GetCertFieldString(IFields* fields, const char* name, CString* out);
BOOL SetCertFieldString(IFields* fields, const char* name, CString value);
BOOL GetCertFieldDword(IFields* fields, const char* name, DWORD* out);
BOOL SetCertFieldDword(IFields* fields, const char* name, DWORD value);
// A new task-memory copy of the bytes (null for an empty field). The length is the field's own size, in
// *size when given: a byte field's length is never taken from elsewhere.
BOOL GetCertFieldBytes(IFields* fields, const char* name, void** out, DWORD* size = nullptr);
// The bytes together with their companion length field (such as "Public key length"): 0, with nothing
// handed out, when the companion is missing or disagrees with the bytes' own size.
BOOL GetCertFieldBytesWithLength(IFields* fields, const char* name, const char* lengthName, void** out,
                                 DWORD* size);
BOOL SetCertFieldBytes(IFields* fields, const char* name, const void* bytes, DWORD length);
// A new field appended to the list; 0 when the list refuses it.
BOOL AddCertFieldDword(IFields* fields, const char* name, DWORD value);
BOOL AddCertFieldBytes(IFields* fields, const char* name, const void* bytes, DWORD length);
BOOL GetFieldBytesW(IFields* fields, LPCWSTR name, BYTE** out, DWORD* length);
// 1 when "Certificate Hash" is a non-empty byte field.
BOOL IsCertificateSigned(ICertificate* certificate);

FIELD_MEDIUM* MakeBytesField(FIELD_MEDIUM* field, BYTE* bytes, DWORD length);
FIELD_MEDIUM* MakeDwordField(FIELD_MEDIUM* field, DWORD value);
// Frees the record and every block its type owns.
void FreeFieldMedium(FIELD_MEDIUM* field);

BOOL SignTextA(const char* text, BYTE* signCode, DWORD signCodeLen, BYTE* key, DWORD keyLen, BYTE** signature,
               DWORD* signatureLen, ISecurity* security);
BOOL VerifyTextA(const char* text, BYTE* signCode, DWORD signCodeLen, BYTE* publicKey, DWORD publicKeyLen,
                 BYTE* signature, DWORD signatureLen, ISecurity* security);
BOOL SignTextX509A(const char* text, BYTE* certificateContext, BYTE** signature, DWORD* signatureLen,
                   ISecurity* security);
BOOL VerifyX509A(const char* text, BYTE* certificateContext, BYTE* signature, DWORD signatureLen,
                 ISecurity* security);
