// The engine's door to its dialogs and sheets. They live in engine-ui, which the engine never includes:
// the engine makes exactly the calls below, a program that links engine-ui installs its dialogs with
// SetEngineDialogs, and tests install stand-ins run by the modal runner. The base class is what answers
// while nothing is installed: every dialog as if the user had cancelled it.
#pragma once

#include "corvane/base/types.h"
#include "corvane/engine/cert_info.h"
#include "corvane/engine/definitions_sheet.h"
#include "corvane/services/certificates.h"

#include <memory>
#include <string>

class CCryptData;
class CSecurityContext;
class CWnd;

// How the issuer-certificate command sets up the certificate sheet (CCertSheet with its CCertPage).
struct CertSheetSetup {
    UINT captionId = 0; // string id of the caption
    CWnd* parent = nullptr;
    UINT firstPage = 0;
    BOOL editing = FALSE;  // EnableEditing
    BOOL signMode = FALSE; // SetSignMode
    // The page's SetCertificateContext: the chain (the built-in master), no signer X509 slot, mode 0 for a
    // new certificate, and today's local time.
    IEnumCertificate* list = nullptr;
    IEnumCertificate** signerX509Slot = nullptr;
    int pageMode = 0;
    CTime today;
    BOOL inCertSheet = FALSE; // the page's SetInCertSheet
    CString certificateName;  // SetCertificateName
};

// What the sheet hands back when it closes.
struct CertSheetResult {
    BOOL accepted = FALSE; // IsAccepted: the sheet's save succeeded
    CCertInfo info;        // GetCertificateInfo
    CString certificateId;
    CString crfPath;            // GetCrfPath: where the certificate request file goes
    BOOL mailRequested = FALSE; // IsMailRequested: closed with "Send by E-Mail"
};

// How a signer's log-in (CVerifyPasswordDlg) is set up.
struct LogInSetup {
    // Modes: a signer of an existing inkmark, the owner logging in to edit, a signer logging in to sign.
    static constexpr int kCheck = 0;
    static constexpr int kEdit = 1;
    static constexpr int kSign = 2;

    CWnd* parent = nullptr;
    CCryptData* inkmark = nullptr;
    CString path;            // the inkmark file, or "PCSC"
    std::u16string signText; // what a log-in to sign signs
    int mode = kCheck;
    BOOL skipTokenCheck = FALSE;
    CString* acceptedPassword = nullptr; // out, when given: the password of a good log-in
};

class CEngineDialogs {
public:
    virtual ~CEngineDialogs() = default;

    // CCertStateDlg with `state` (0 invalid, 1 expired, 2 issuer not found, 3 unknown, 4 registry
    // damaged, 5 a lookalike of a registered issuer) and the certificate: the trust choice, 1 "To trust
    // always", 2 "To trust only this time", 0 no trust.
    virtual int RunCertificateState(CWnd* parent, int state, ICertificate* certificate);
    // CCannotSaveDlg with the start-up check's context (or none): IDOK to go on, IDCANCEL for Exit.
    virtual INT_PTR RunCannotSave(CWnd* parent, CSecurityContext* context);
    // CCertSheet set up as `setup` says, run modally and read back.
    virtual CertSheetResult RunCertSheet(const CertSheetSetup& setup);
    // CImportSystemCertDlg: the chosen certificate into `targetSlot`, or (null) stored as the issuer's
    // system certificate; IDOK when one was taken.
    virtual INT_PTR RunImportSystemCertificate(CWnd* parent, IEnumCertificate** targetSlot);
    // CVerifyPasswordDlg set up as `setup` says: IDOK after a good log-in (in mode 2 the text is signed),
    // else IDCANCEL.
    virtual INT_PTR RunVerifyPassword(const LogInSetup& setup);
    // A new CDefinitions with its caption's string id, owner and first page, to be set up and run; null
    // while none is installed, which the engine takes as a sheet the user cancelled.
    virtual std::unique_ptr<IDefinitions> NewDefinitions(UINT captionId, CWnd* parent, UINT firstPage);
};

// The installed dialogs, or the cancelled ones.
CEngineDialogs& EngineDialogs();
// Installs `dialogs` (null: none); returns what it replaces. The caller keeps them alive while installed.
CEngineDialogs* SetEngineDialogs(CEngineDialogs* dialogs);
