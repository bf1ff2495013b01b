// The definitions sheet as the inkmark operations see it: the setters they call before the sheet runs and
// the getters they read afterwards, on the sheet and on its Primary, Certificate, Options and Caption
// pages. engine-ui's CDefinitions and its pages are what stands behind these; the engine makes a sheet
// through its dialog interface (engine_dialogs.h) and never sees more of it than this.
#pragma once

#include "corvane/engine/cert_info.h"
#include "corvane/mfc/cstring.h"
#include "corvane/mfc/ctime.h"
#include "corvane/services/certificates.h"

#include <string_view>

class CCardNumberList;
class CCryptData;
class CObjectState;
struct CFontInfo;
class CWatermark;

// Modes of the sheet and its pages.
inline constexpr int kDefinitionsNew = 0;      // a new inkmark being created or duplicated
inline constexpr int kDefinitionsOwner = 1;    // an inkmark file opened by its owner
inline constexpr int kDefinitionsDocument = 2; // an inkmark embedded in a signed document
inline constexpr int kDefinitionsShownOnly = 3; // shown only, never unlocked

// The Primary page (CUserPage).
class IUserPage {
public:
    virtual ~IUserPage() = default;
    // A new inkmark: the mode and the current time only.
    virtual void SetModeAndTime(int mode, CTime now) = 0;
    virtual void SetUserData(int mode, CTime now, CTime created, CTime modified, const CString& signerName,
                             const CString& description, const CString& notes) = 0;
    // Appended to the "Verification Results" caption; null or empty clears it.
    virtual void SetVerificationText(const char* text) = 0;
};

// The Certificate page (CCertPage).
class ICertPage {
public:
    virtual ~ICertPage() = default;
    // The chain, the owner's slot for a signer's X509 list (which the page may fill or empty), the mode and
    // the caller's current time.
    virtual void SetCertificateContext(IEnumCertificate* list, IEnumCertificate** signerX509Slot, int mode,
                                       CTime today) = 0;
    // The ten texts of a certificate (display name, e-mail, fax, organization, owner name, title, address,
    // phone, WWW home page, X500) that a new certificate starts from; times and role are not taken.
    virtual void SetCertificateTexts(const CCertInfo& texts) = 0;
};

// The Options page (CDefSignerPage).
class IDefSignerPage {
public:
    virtual ~IDefSignerPage() = default;
    // The mode; the file location and the signed document's text emptied.
    virtual void SetMode(int mode) = 0;
    virtual void SetModeWithDocument(int mode, const CString& location, std::u16string_view signedText) = 0;
    virtual void SetStationId(const CString& stationId) = 0;
    virtual void SetTokensEditable(BOOL editable) = 0;
    // A copy of the bindings (plain values) into the page's list, and the page's list.
    virtual void SetTokenList(const CCardNumberList& tokens) = 0;
    virtual const CCardNumberList& GetTokenList() const = 0;
    // The password the page starts with.
    virtual void SetPassword(const CString& password) = 0;
    // The inkmark's chain, for the signable data; call it after the mode is set.
    virtual void SetCryptData(IEnumCertificate* certificates) = 0;
    // The sign policy's bytes in new task memory (the caller frees them); 0 when there is no memory.
    virtual BOOL GetSignPolicy(void** bytes, DWORD* length) = 0;
    // The policy comes from and goes to the user's default, not the certificate.
    virtual BOOL IsDefaultPolicy() const = 0;
};

// The Caption page (CWaterPage).
class IWaterPage {
public:
    virtual ~IWaterPage() = default;
    virtual void SetMode(int mode) = 0;
};

// The sheet (CDefinitions).
class IDefinitions {
public:
    virtual ~IDefinitions() = default;

    virtual IUserPage& UserPage() = 0;
    virtual ICertPage& CertPage() = 0;
    virtual IDefSignerPage& SignerPage() = 0;
    virtual IWaterPage& WaterPage() = 0;

    // Before the sheet runs.
    virtual void SetMode(int mode, CCryptData* owner) = 0;
    virtual void UnlockPages() = 0;
    // The inkmark's font, from its file or from memory (the bytes stay the caller's while the sheet lives).
    virtual void SetFontFile(const CString& faceName, const CString& fontFile) = 0;
    virtual void SetFontData(const CFontInfo& font) = 0;
    virtual void SetWatermark(const CWatermark* watermark) = 0;
    virtual void SetObjectState(const CObjectState* states) = 0;
    // The sheet keeps a copy of the key, wiped when it goes.
    virtual void SetIssuerPrivateKey(const BYTE* key, UINT length) = 0;
    virtual void SetIssuerCertificateId(const CString& id) = 0;

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal() = 0;

    // After the sheet ran.
    // Closed through its Save: the pages validated and the file chosen.
    virtual BOOL IsSaved() const = 0;
    virtual BOOL IsUnlocked() const = 0;
    virtual CString GetInkmarkPath() const = 0;
    virtual void GetSignerTexts(CString* signerName, CString* description, CString* password) const = 0;
    virtual void GetUserTimes(CTime* created, CTime* modified) const = 0;
    virtual CString GetSignerNotes() const = 0;
    virtual void GetCertificateInfo(CCertInfo* info, CString* certificateId) const = 0;
    virtual BOOL HasSignerX509() const = 0;
    virtual const CWatermark* GetWatermark() const = 0;
    virtual const CObjectState* GetObjectState() const = 0;
    // Copies in new task memory (a non-null *out is freed first); 0 with *length 0 when there is no key.
    // The signer's key is the one an owner's log-in deciphered.
    virtual BOOL GetSignerPrivateKey(BYTE** out, int* length) const = 0;
    virtual BOOL GetIssuerPrivateKey(BYTE** out, int* length) const = 0;
    virtual CString GetIssuerCertificateId() const = 0;
    // What the Options page built of the tokens found when it was unlocked, for the "Updated" event.
    virtual CString GetLoginTokenText() const = 0;
    virtual void SetApplied(BOOL applied) = 0;
};
