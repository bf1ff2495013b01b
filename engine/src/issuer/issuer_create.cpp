// Creating the issuer certificate: the certificate sheet's data in a child of the built-in master, a new
// key pair whose private half goes to the private-key file, and the certificate request file, which can
// be handed to the mail composer for the administration.
#include "context/mail.h"
#include "context/task_secret.h"
#include "corvane/base/files.h"
#include "corvane/base/text.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/private_key_file.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/system_certificate.h"
#include "issuer/issuer_common.h"

#include <cstdlib>
#include <string>

using namespace corvane::engine;

namespace {

constexpr const char* kRequestFolderPrefix = "corvane-request-";
constexpr const char* kRandomPart = "XXXXXX";
// The longest owner name a request file takes (in bytes of the code page; a UTF-8 name stays well within
// the file system's limit), and the name of a request whose owner has none.
constexpr size_t kLongestRequestName = 80;
constexpr const char* kUnnamedRequest = "certificate";

// The new certificate's fields from the sheet, a new key pair with the public half in the certificate,
// and the private half in the key file the user names.
bool FillIssuerCertificate(ICertificate* child, const CertSheetResult& sheet, ISecurity* security,
                           CString* keyPath) {
    if (!SetCertificateFields(child, sheet.info, sheet.certificateId, LoadEngineString(ids::kRegProduct)))
        return false;
    TaskSecret privateKey, publicKey;
    if (FAILED(security->GenerateKeyPair(&privateKey.bytes, &privateKey.length, &publicKey.bytes,
                                         &publicKey.length)))
        return false;
    return SetCertFieldDword(child, "Public key length", publicKey.length) &&
           SetCertFieldBytes(child, "Public Key", publicKey.bytes, publicKey.length) &&
           ChoosePrivateKeyFile(keyPath, FALSE, FALSE, nullptr) &&
           SavePrivateKeyFile(*keyPath, sheet.certificateId, privateKey.bytes, privateKey.length);
}

// The request file: the new certificate serialised alone, as a one-record file.
bool SaveRequestFile(IEnumCertificate* list, ICertificate* child, const CString& path) {
    TaskRecord serialised;
    return !path.IsEmpty() && SUCCEEDED(list->GetData(&serialised.record, child)) && serialised.record &&
           SaveOneRecordFile(path, serialised.record);
}

// Steps after the context is proved and the list made; the string id of the failure, 0 on success.
UINT MakeIssuerCertificate(IEnumCertificate* list, CSecurityContext& context, ISecurity* security,
                           BOOL registerIt, BOOL signIt, CWnd* parent) {
    // The master is lent by the list; as an entry too it is released once, with the list.
    ICertificate* master = nullptr;
    if (FAILED(list->GetMemMaster(&master)) || !master || FAILED(list->AddCertificate(master)))
        return ids::kCantCreateCertificateList;

    CertSheetSetup setup;
    setup.captionId = ids::kIssuerSheetCaption;
    setup.parent = parent;
    setup.editing = TRUE;
    setup.signMode = FALSE;
    setup.list = list;
    setup.pageMode = 0;
    setup.today = CTime::GetCurrentTime();
    setup.inCertSheet = TRUE;
    setup.certificateName = LoadEngineString(ids::kRegProduct);
    const CertSheetResult sheet = EngineDialogs().RunCertSheet(setup);
    if (!sheet.accepted)
        return ids::kDialogCanceled;

    ICertificate* child = nullptr;
    CString keyPath;
    if (FAILED(list->CreateChild(master, &child)) || !child ||
        !FillIssuerCertificate(child, sheet, security, &keyPath) ||
        (signIt && !SignCertificate(child, master, &context, TRUE, nullptr, 0)) ||
        !SaveRequestFile(list, child, sheet.crfPath))
        return ids::kCantCreateCertificate;

    // A hand-off is not a delivery: the composer reads the file later, so it stays whatever the answer,
    // and the answer changes nothing here.
    if (sheet.mailRequested)
        MailFile(sheet.crfPath, nullptr, LoadEngineString(ids::kRequestMailSubject), TRUE, parent);

    // The registry learns of the certificate and then of the key file only once the certificate is made;
    // storing the key path also ends the issuer's use of a system certificate.
    if (registerIt && (!RegisterIssuerCertificate(list, child) || !SetIssuerPrivateKeyPath(keyPath)))
        return ids::kRegistryOperationError;
    return 0;
}

// A name typed by the user as one safe file-name component: separators and control characters become
// '_', so do leading dots (no hidden file, no "." or ".."), the length is capped and an empty name gets one.
std::string FileNameComponent(const CString& name) {
    std::string component = name.str().substr(0, kLongestRequestName);
    for (char& c : component) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < ' ' || byte == 0x7F)
            c = '_';
    }
    for (char& c : component) {
        if (c != '.')
            break;
        c = '_';
    }
    return component.empty() ? std::string(kUnnamedRequest) : component;
}

} // namespace

BOOL SetCertificateFields(ICertificate* cert, const CCertInfo& info, const CString& certificateId,
                          const CString& parentId) {
    for (const CertInfoText& text : kCertInfoTexts) {
        if (!SetCertFieldString(cert, text.field, info.*text.member))
            return FALSE;
    }
    return SetCertFieldString(cert, "Certificate role", info.certificateRole) &&
           SetCertFieldString(cert, "Certificate ID", certificateId) &&
           SetCertFieldString(cert, "CertParent ID", parentId) &&
           SetCertFieldDword(cert, "Valid From Date:", DWORD(info.validFrom.GetTime())) &&
           SetCertFieldDword(cert, "Valid To Date:", DWORD(info.validTo.GetTime()));
}

BOOL CreateIssuerCertificate(BOOL registerIt, BOOL signIt, CWnd* parent) {
    CSecurityContext context;
    if (!SecurityReady(context))
        return FALSE;
    ISecurity* security = nullptr;
    if (!context.GetSecurity(&security)) {
        ShowStop(UINT(context.GetError()));
        return FALSE;
    }
    IEnumCertificate* list = nullptr;
    if (FAILED(CreateCertificateList(&list))) {
        ShowStop(ids::kCantCreateCertificateList);
        return FALSE;
    }
    const UINT error = MakeIssuerCertificate(list, context, security, registerIt, signIt, parent);
    list->Release();
    if (error) {
        // A cancelled sheet shows nothing.
        if (error != ids::kDialogCanceled)
            ShowStop(error);
        return FALSE;
    }
    // The issuer now works with this certificate; a cancel or a failure leaves the choice as it was.
    ClearSystemCertificateFlag();
    return TRUE;
}

BOOL MakeMailedRequestPath(const CString& ownerName, CString* path) {
    return MakeMailedFilePath(ownerName, ".crf", path);
}

BOOL MakeMailedFilePath(const CString& name, const char* extension, CString* path) {
    if (!path)
        return FALSE;
    // A new folder only the user may enter: nothing in it can be a file or link put there before.
    const std::string folder = corvane::tempFolder() + kRequestFolderPrefix + kRandomPart;
    std::string made = corvane::fileSystemPath(folder);
    if (!mkdtemp(made.data()))
        return FALSE;
    const std::string random = made.substr(made.size() - std::char_traits<char>::length(kRandomPart));
    *path = CString(
        (folder.substr(0, folder.size() - random.size()) + random + "/" + FileNameComponent(name) + extension)
            .c_str());
    return TRUE;
}
