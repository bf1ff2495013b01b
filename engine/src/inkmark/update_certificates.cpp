// Renewing the chain of an inkmark file after the issuer's certificate changed: the file's chain becomes the
// built-in master, the current issuer certificate and the file's signer certificate, which the current
// issuer signs again only when it no longer verifies and was signed by an issuer certificate this issuer
// knows: the current one, or a trusted editor registered here.
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "issuer/issuer_credentials.h"

#include <string>
#include <vector>

using namespace corvane::engine;

namespace {

// A certificate taken out of a list with a reference of its own.
struct HeldCertificate {
    ICertificate* certificate = nullptr;
    HeldCertificate() = default;
    HeldCertificate(const HeldCertificate&) = delete;
    HeldCertificate& operator=(const HeldCertificate&) = delete;
    ~HeldCertificate() { ReleaseAndClear(&certificate); }
    void Hold(ICertificate* taken) {
        certificate = taken;
        if (certificate)
            certificate->AddRef();
    }
    // Hands the reference to a list; it stays here when the list refuses it.
    BOOL AddTo(IEnumCertificate* list) {
        if (!certificate || FAILED(list->AddCertificate(certificate)))
            return FALSE;
        certificate = nullptr;
        return TRUE;
    }
};

std::vector<BYTE> PublicKeyOf(ICertificate* certificate) {
    void* bytes = nullptr;
    DWORD length = 0;
    if (!GetCertFieldBytes(certificate, "Public Key", &bytes, &length) || !bytes)
        return {};
    std::vector<BYTE> key(static_cast<BYTE*>(bytes), static_cast<BYTE*>(bytes) + length);
    CoTaskMemFree(bytes);
    return key;
}

// The issuer certificate a file holds is one this issuer knows: the current issuer certificate, or a
// trusted editor registered here under its id, with the same key either way (an id alone is a claim).
BOOL IsKnownIssuer(ICertificate* fileIssuer, ICertificate* currentIssuer, IEnumCertificate* registry) {
    CString id, currentId;
    const std::vector<BYTE> key = PublicKeyOf(fileIssuer);
    if (!GetCertFieldString(fileIssuer, "Certificate ID", &id) || id.IsEmpty() || key.empty())
        return FALSE;
    if (GetCertFieldString(currentIssuer, "Certificate ID", &currentId) && currentId == id &&
        PublicKeyOf(currentIssuer) == key)
        return TRUE;
    std::string name = id.str();
    ICertificate* registered = nullptr;
    if (FAILED(registry->GetRegEditorCertById(name.data(), &registered)) || !registered)
        return FALSE;
    const BOOL same = PublicKeyOf(registered) == key;
    registered->Release();
    return same;
}

} // namespace

BOOL CCryptData::UpdateCertificatesInFiles() {
    CSecurityContext& context = *context_;
    if (!context.IsSecurityValid()) {
        if (context.GetError() != int(ids::kCantCreateSecurity))
            context.SetError(int(ids::kCantAccessCsp));
        EngineMessageBox(ids::kCantAccessCsp, nullptr, MB_ICONSTOP);
        return FALSE;
    }
    ISecurity* security = nullptr;
    context.GetSecurity(&security);
    IEnumCertificate* issuerList = nullptr;
    if (FAILED(CreateCertificateList(&issuerList))) {
        EngineMessageBox(ids::kCantCreateCertificateList, nullptr, MB_ICONSTOP);
        return FALSE;
    }
    BOOL showAtEnd = TRUE;
    IssuerCredentials issuer;
    LoadIssuerCredentials(issuerList, context, security, SystemCertificateStep::Skip, issuer);
    if (context.GetError() == int(ids::kDialogCanceled))
        showAtEnd = FALSE;

    HeldCertificate master, current;
    if (context.GetError() == 0) {
        current.Hold(LastCertificate(issuerList));
        if (!current.certificate)
            context.SetError(int(ids::kCountOfCertificates));
        else if (!IsCertificateSigned(current.certificate))
            context.SetError(int(ids::kCertificateNotSigned));
    }
    if (context.GetError() == 0) {
        master.Hold(CertificateAt(issuerList, 0));
        if (!master.certificate)
            context.SetError(int(ids::kCountOfCertificates));
    }
    ClearCertificateList(issuerList);
    ReleaseAndClear(&issuerList);

    CString path;
    if (context.GetError() == 0 && !ChooseInkmarkFile(&path, TRUE)) {
        context.SetError(int(ids::kDialogCanceled));
        showAtEnd = FALSE;
    }
    if (context.GetError() == 0 && !Open(path, FALSE, nullptr)) {
        EngineMessageBox(UINT(context.GetError()), nullptr, MB_ICONSTOP);
        showAtEnd = FALSE;
    }
    // The file opened brought its own Security object, the one its key set was read into.
    if (context.GetError() == 0)
        context.GetSecurity(&security);

    ICertificate* signer = nullptr; // borrowed from the chain
    ICertificate* fileIssuer = nullptr;
    if (context.GetError() == 0) {
        const ULONG count = CertificateCount(certificates_);
        fileIssuer = count >= 2 ? CertificateAt(certificates_, count - 2) : nullptr;
        signer =
            count >= 2 && CertificateAt(certificates_, 0) ? CertificateAt(certificates_, count - 1) : nullptr;
        if (!fileIssuer || !signer)
            context.SetError(int(ids::kCountOfCertificates));
    }
    if (context.GetError() == 0 && FAILED(signer->Verify(security, current.certificate, TRUE))) {
        // Only a renewal is signed again: the signer certificate holds under the issuer certificate its file
        // carries, and that one is known here.
        const BOOL renewal = SUCCEEDED(signer->Verify(security, fileIssuer, TRUE)) &&
                             IsKnownIssuer(fileIssuer, current.certificate, certificates_);
        if (!renewal || FAILED(signer->Sign(security, issuer.key.bytes, issuer.key.length)) ||
            FAILED(signer->Verify(security, current.certificate, TRUE)))
            context.SetError(int(ids::kCantSignCertificate));
    }
    if (context.GetError() == 0) {
        // The list keeps what left it alive until it goes, so the signer goes back in as it is.
        ClearCertificateList(certificates_);
        if (!master.AddTo(certificates_) || !current.AddTo(certificates_) ||
            FAILED(certificates_->AddCertificate(signer)))
            context.SetError(int(ids::kCountOfCertificates));
    }
    if (context.GetError() == 0 && !SaveToFile(path) && context.GetError() == 0)
        context.SetError(int(ids::kCantWriteData));
    issuer.key.Free();

    if (context.GetError() != 0) {
        if (showAtEnd)
            EngineMessageBox(UINT(context.GetError()), nullptr, MB_ICONSTOP);
        return FALSE;
    }
    EngineMessageBox(ids::kInkmarkFileUpdated, nullptr, MB_ICONINFORMATION);
    return TRUE;
}
