// Creating an inkmark from the editor's font and drawing, and duplicating one: the issuer's credentials,
// the definitions sheet of a new inkmark, the definitions applied, the file written and, when asked, handed
// to the mail composer.
#include "context/mail.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/definitions_sheet.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/mfc/file.h"
#include "corvane/services/common/signer_certificate.h"
#include "issuer/issuer_credentials.h"

#include <new>
#include <vector>

using namespace corvane::engine;
using corvane::services::SignerCertificateOf;

namespace {

// The whole file, or 0.
BOOL ReadFontFile(const CString& path, std::vector<BYTE>& bytes) {
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
            return FALSE;
        bytes.resize(size_t(file.GetLength()));
        return file.Read(bytes.data(), UINT(bytes.size())) == bytes.size();
    } catch (const CException&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

// The "Display Font Only" setting; a missing one is stored as 0.
DWORD ShowOption() {
    DWORD option = 0;
    if (!GetDisplayFontOnly(&option)) {
        option = 0;
        SetDisplayFontOnly(FALSE);
    }
    return option;
}

// Both operations need a valid Security object and a chain; 0, the error set, without them.
BOOL ServicesReady(CSecurityContext& context, IEnumCertificate* certificates) {
    if (!context.IsSecurityValid()) {
        if (context.GetError() != int(ids::kCantCreateSecurity))
            context.SetError(int(ids::kCantAccessCsp));
        return FALSE;
    }
    if (!certificates) {
        context.SetError(int(ids::kCantAccessCsp));
        return FALSE;
    }
    return TRUE;
}

// The issuer's credentials into the chain, with the error cleared first.
void LoadIssuer(CSecurityContext& context, IEnumCertificate* certificates, IssuerCredentials& issuer) {
    context.ClearError();
    ISecurity* security = nullptr;
    if (context.GetSecurity(&security))
        LoadIssuerCredentials(certificates, context, security, SystemCertificateStep::Try, issuer);
}

// A new sheet in mode 0, unlocked; null when no sheet can be made.
std::unique_ptr<IDefinitions> OpenNewSheet(CCryptData& inkmark, CWnd* parent) {
    std::unique_ptr<IDefinitions> sheet = EngineDialogs().NewDefinitions(ids::kDefinitionsCaption, parent, 0);
    if (!sheet)
        return nullptr;
    sheet->SetMode(kDefinitionsNew, &inkmark);
    sheet->SignerPage().SetMode(kDefinitionsNew);
    sheet->UnlockPages();
    return sheet;
}

// The Caption and Certificate pages of a new inkmark, and the issuer's key and id.
void SetIssuerPages(IDefinitions& sheet, CCryptData& inkmark, const IssuerCredentials& issuer, CTime now) {
    sheet.WaterPage().SetMode(kDefinitionsNew);
    sheet.CertPage().SetCertificateContext(inkmark.GetCertificateList(), inkmark.GetX509CertificateSlot(),
                                           kDefinitionsNew, now);
    sheet.SetIssuerPrivateKey(issuer.key.bytes, UINT(issuer.key.length));
    sheet.SetIssuerCertificateId(issuer.certificateId);
}

// Runs the sheet; one not closed through its Save counts as cancelled.
void RunNewSheet(IDefinitions* sheet, CSecurityContext& context) {
    if (sheet)
        sheet->DoModal();
    if (!sheet || !sheet->IsSaved())
        context.SetError(int(ids::kDialogCanceled));
}

// The end of both operations: a cancel is cleared and shows nothing; any other error gives 0; success the
// message and 1.
BOOL FinishNewInkmark(CSecurityContext& context) {
    if (context.GetError() == int(ids::kDialogCanceled))
        context.ClearError();
    else if (context.GetError() == 0) {
        MessageBoxById(ids::kInkmarkCreated, MB_OK | MB_ICONINFORMATION, TRUE, 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

void CCryptData::SaveNewInkmark(IDefinitions& sheet, const CSigShow& drawing, DWORD showOption,
                                CWnd* parent) {
    CSecurityContext& context = *context_;
    const CString path = sheet.GetInkmarkPath();
    drawing_ = drawing;
    drawing_.SetErrorHolder(&context);
    drawing_.SetShowOption(showOption);
    SetDisplayFontOnly(BOOL(showOption));
    if (SaveToFile(path))
        keyLocation_ = path;
    else if (context.GetError() == 0)
        context.SetError(int(ids::kCantWriteData));
    if (context.GetError() != 0 || !mailRequest_)
        return;
    CUserInfo user;
    GetUserData(&user);
    const CString text =
        CString("Dear ") + user.signerName + "." + LoadEngineString(ids::kNewInkmarkMailText);
    // A hand-off is not a delivery: the composer reads the file later, so it stays where it is.
    MailFile(path, &context, text, FALSE, parent);
}

BOOL CCryptData::Create(const CString& faceName, const CString& fontFile, const CSigShow& drawing,
                        CWnd* parent) {
    CSecurityContext& context = *context_;
    if (!ServicesReady(context, certificates_))
        return FALSE;
    if (fontFile.IsEmpty()) {
        context.SetError(int(ids::kCantOpenFile));
        return FALSE;
    }
    IssuerCredentials issuer;
    LoadIssuer(context, certificates_, issuer);
    std::vector<BYTE> font;
    if (context.GetError() == 0 && !ReadFontFile(fontFile, font))
        context.SetError(int(ids::kCantOpenFile));
    if (context.GetError() == 0)
        sign_->GetFontData()->SetFontData(faceName, font.data(), DWORD(font.size()));

    std::unique_ptr<IDefinitions> sheet;
    DWORD showOption = 0;
    if (context.GetError() == 0) {
        sheet = OpenNewSheet(*this, parent);
        const CTime now = CTime::GetCurrentTime();
        events_.AddEventWithTokens(now, CSignEvent::kCreated, nullptr);
        showOption = ShowOption();
        if (sheet) {
            sheet->SetFontFile(faceName, fontFile);
            SetIssuerPages(*sheet, *this, issuer, now);
            sheet->UserPage().SetModeAndTime(kDefinitionsNew, now);
            sheet->SignerPage().SetTokensEditable(TRUE);
            tokens_.SetFlags(CCardNumberList::kShowProductId);
            sheet->SignerPage().SetTokenList(tokens_);
            sheet->SignerPage().SetCryptData(certificates_);
        }
        RunNewSheet(sheet.get(), context);
    }
    // A sheet that fails to apply ends the run; the error it set, if any, stays.
    if (context.GetError() == 0 && !ApplyDefinitions(sheet.get(), issuer.isX509, nullptr, 0, nullptr, 0))
        return FALSE;
    if (context.GetError() == 0)
        SaveNewInkmark(*sheet, drawing, showOption, parent);
    issuer.key.Free();
    return FinishNewInkmark(context);
}

BOOL CCryptData::Duplicate(CCryptData* source, const CString& password, CWnd* parent) {
    CSecurityContext& context = *context_;
    if (!ServicesReady(context, certificates_))
        return FALSE;
    IssuerCredentials issuer;
    LoadIssuer(context, certificates_, issuer);
    ISecurity* security = nullptr;
    context.GetSecurity(&security);
    // An X509 signer's list that still verifies goes on with the duplicate when the issuer is X509 too.
    IEnumCertificate* sourceX509 = source ? *source->GetX509CertificateSlot() : nullptr;
    ICertificate* failing = nullptr;
    if (context.GetError() == 0 && issuer.isX509 && sourceX509 &&
        SUCCEEDED(sourceX509->Verify(security, 0, &failing))) {
        sourceX509->AddRef();
        ReleaseAndClear(&x509Certificates_);
        x509Certificates_ = sourceX509;
    }
    CFontInfo font;
    if (context.GetError() == 0) {
        if (!source || !source->GetFontData(&font))
            context.SetError(int(ids::kCantOpenFile));
        else
            sign_->GetFontData()->SetFontData(font.faceName, font.fontBytes, font.fontLength);
    }

    std::unique_ptr<IDefinitions> sheet;
    DWORD showOption = 0;
    if (context.GetError() == 0) {
        source->GetTokenList(&tokens_, TRUE, password);
        CUserInfo user;
        source->GetUserData(&user);
        sheet = OpenNewSheet(*this, parent);
        const CTime now = CTime::GetCurrentTime();
        events_.AddEventWithTokens(now, CSignEvent::kCreated, nullptr);
        showOption = ShowOption();
        if (sheet) {
            CFontInfo own;
            GetFontData(&own);
            sheet->SetFontData(own);
            sheet->UserPage().SetUserData(kDefinitionsNew, now, now, now, user.signerName, user.description,
                                          CString());
            if (ICertificate* sourceSigner = SignerCertificateOf(source->GetCertificateList())) {
                CCertInfo texts;
                for (const CertInfoText& text : kCertInfoTexts)
                    GetCertFieldString(sourceSigner, text.field, &(texts.*text.member));
                sheet->CertPage().SetCertificateTexts(texts);
            }
            sheet->SignerPage().SetPassword(password);
            SetIssuerPages(*sheet, *this, issuer, now);
            issuer.key.Free();
            sheet->SignerPage().SetTokensEditable(TRUE);
            sheet->SignerPage().SetTokenList(tokens_);
            sheet->SetWatermark(source->GetWatermark());
            sheet->SetObjectState(source->GetObjectState());
            sheet->SignerPage().SetCryptData(certificates_);
        }
        RunNewSheet(sheet.get(), context);
    }

    if (context.GetError() == 0) {
        // The source's key pair goes on when the password deciphers the key and its certificate gives the
        // public half; otherwise the duplicate gets a new pair.
        BYTE* privateKey = nullptr;
        DWORD privateLength = 0;
        void* publicKey = nullptr;
        DWORD publicLength = 0;
        if (!source->GetSign()->DecryptPrivateKey(&privateKey, &privateLength, password)) {
            source->GetContext()->ClearError();
        } else if (!GetCertFieldBytesWithLength(SignerCertificateOf(source->GetCertificateList()),
                                                "Public Key", "Public key length", &publicKey,
                                                &publicLength)) {
            FreeTaskSecret(privateKey, privateLength);
            privateKey = nullptr;
            privateLength = 0;
        }
        const BOOL applied = ApplyDefinitions(sheet.get(), issuer.isX509, privateKey, privateLength,
                                              static_cast<BYTE*>(publicKey), publicLength);
        CoTaskMemFree(publicKey);
        if (!applied)
            return FALSE;
    }
    if (context.GetError() == 0)
        SaveNewInkmark(*sheet, *source->GetSigShow(), showOption, parent);
    return FinishNewInkmark(context);
}
