// The inkmark object: its life, its own record and its accessors.
#include "corvane/engine/crypt_data.h"

#include "corvane/com/memory.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/sign_policy.h"
#include "corvane/engine/string_ids.h"
#include "corvane/ui/wnd.h"

#include <cstring>

using namespace corvane::engine;

IMPLEMENT_SERIAL(CCryptData, CObject, VERSIONABLE_SCHEMA | 1)

CCryptData::CCryptData() {
    // The context is made first because the parts below are given its bare address to report their
    // errors to.
    context_ = std::make_unique<CSecurityContext>();
    sign_ = std::make_unique<CSign>();
    sign_->SetErrorHolder(context_.get());
    events_.SetErrorHolder(context_.get());
    drawing_.SetErrorHolder(context_.get());
    pieceSignatures_.SetErrorHolder(context_.get());
    tokens_.SetSecurityContext(context_.get());
    signIds_.SetErrorHolder(context_.get());
    // A failed request leaves storage_ null, which tells the destructor that there is nothing to
    // release.
    if (FAILED(GetSignatureStorage(&storage_)))
        storage_ = nullptr;
    CreateCertificateList(&certificates_);
}

CCryptData::~CCryptData() {
    // sign_ goes before context_, since it was given the context's address in the constructor.
    sign_.reset();
    CoTaskMemFree(signature_);
    signature_ = nullptr;
    context_.reset();
    if (storage_)
        ReleaseSignatureStorage();
    if (certificates_) {
        ClearCertificateList(certificates_);
        ReleaseAndClear(&certificates_);
    }
    ReleaseAndClear(&x509Certificates_);
}

// The stored order is the class, the object's own record, the piece signatures if there is no
// whole signature, then a record with a marker and the station id. Storing and loading must change
// together. Errors are left in the context, which is cleared first.
void CCryptData::Serialize(CArchive& ar) {
    CSecurityContext& context = *context_;
    context.ClearError();
    CObject::Serialize(ar);
    if (!SerializePartClass(ar, GetThisClass(), context))
        return;
    if (ar.IsStoring()) {
        RunPartRecord(ar, context, [&] {
            ar << signatureLength_;
            if (signatureLength_)
                ar.Write(signature_, signatureLength_);
            ar << keyLocation_ << signerNotes_ << reserved_;
        });
        // The piece list is written only without a whole signature; loading decides by the same
        // test on the length it read, so no extra flag is stored.
        if (context.GetError() == 0 && signatureLength_ == 0)
            pieceSignatures_.Serialize(ar);
        if (context.GetError() == 0)
            RunPartRecord(ar, context, [&] { ar << DWORD(1) << stationId_; });
        return;
    }

    // Everything is read before anything is replaced: a record that lies or ends early changes nothing.
    std::vector<BYTE> signature;
    CString location;
    CString notes;
    DWORD reserved = 0;
    if (!RunPartRecord(ar, context, [&] {
            DWORD length = 0;
            ar >> length;
            signature = ReadByteRun(ar, length);
            ar >> location >> notes >> reserved;
        }))
        return;
    // The pieces are read into a local list, so a failure halfway leaves pieceSignatures_ as it
    // was.
    CSignHashList pieces;
    pieces.SetErrorHolder(&context);
    if (signature.empty()) {
        pieces.Serialize(ar);
        if (context.GetError() != 0)
            return;
    }
    // An older record ends here: its marker counts as 0 and the station id stays.
    CString station = stationId_;
    if (ar.PeekDWORD() && !RunPartRecord(ar, context, [&] {
            DWORD marker = 0;
            ar >> marker;
            if (marker != 0)
                ar >> station;
        }))
        return;
    BYTE* taken = nullptr;
    if (!signature.empty()) {
        // The copy is allocated before the old block is freed, so running out of memory still
        // leaves the object unchanged.
        taken = static_cast<BYTE*>(CoTaskMemAlloc(signature.size()));
        if (!taken) {
            context.SetError(int(ids::kFileNotReadable));
            return;
        }
        std::memcpy(taken, signature.data(), signature.size());
    }
    // All reading is done by now, and the members are replaced together.
    CoTaskMemFree(signature_);
    signature_ = taken;
    signatureLength_ = DWORD(signature.size());
    keyLocation_ = location;
    signerNotes_ = notes;
    reserved_ = reserved;
    if (signature.empty())
        pieceSignatures_.TakeItemsFrom(pieces);
    stationId_ = station;
}

// Null is ignored and does not reset the watermark already set.
void CCryptData::SetWatermark(const CWatermark* watermark) {
    if (!watermark)
        return;
    sign_->SetWatermark(*watermark);
    sign_->SetErrorHolder(context_.get());
}

void CCryptData::SetObjectState(const CObjectState* states) {
    if (!states)
        return;
    sign_->SetObjectStates(*states);
    sign_->SetErrorHolder(context_.get());
}

BOOL CCryptData::GetFontData(CFontInfo* out) {
    return sign_->GetFontData()->GetFontData(out);
}

BOOL CCryptData::GetUserData(CUserInfo* out) {
    return sign_->GetUserData()->GetUserData(out);
}

BOOL CCryptData::SetUserData(const CUserInfo& info, const CString& password, const BYTE*, DWORD) {
    // The signature is made with the key as the keys part holds it, enciphered under that same password:
    // a key handed in (a plain one, or one under another password) would make a signature no check accepts.
    return sign_->GetUserData()->SetUserDataKeepKey(info, password, sign_->GetEncipheredKey(),
                                                    sign_->GetEncipheredKeyLength());
}

BOOL CCryptData::IsX509CertList() const {
    if (!certificates_)
        return FALSE;
    // The call's result is not examined; the 0 set here stands unless the list writes another
    // value.
    LONG isX509 = 0;
    certificates_->IsX509CertList(&isX509);
    return isX509;
}

// Reads and clears in one step, so a second call returns FALSE until the flag is set again.
BOOL CCryptData::TakeSignedFlag() {
    return std::exchange(signedFlag_, FALSE);
}

BOOL CCryptData::GetIssuerCertificate(ICertificate** out) const {
    return certificates_ && out && SUCCEEDED(certificates_->GetCertificateByIndex(1, out));
}

BOOL CCryptData::GetSignPolicy(CString* out) const {
    return GetCertificateSignPolicy(certificates_, out, FALSE);
}

void CCryptData::ShowLastError(HWND parent) const {
    ShowLastError(CWnd::FromHandle(parent));
}

void CCryptData::ShowLastError(CWnd* parent) const {
    ShowContextError(context_->GetError(), parent);
}

// Stays silent when there is no error or when the failure to open was already shown, so the user
// does not see the same message twice.
void ShowInkmarkFailure(const CCryptData& inkmark, CWnd* parent) {
    if (inkmark.GetLastError() != 0 && !inkmark.IsOpenFailureShown())
        inkmark.ShowLastError(parent);
}

// Without decipher the list is copied as it is held, and the password is not used. With it, the
// tokens are deciphered into *out; an empty list returns TRUE at once, without touching *out or
// needing a password.
BOOL CCryptData::GetTokenList(CCardNumberList* out, BOOL decipher, const char* password) {
    if (!out)
        return FALSE;
    if (!decipher) {
        out->Copy(tokens_);
        return TRUE;
    }
    return tokens_.IsEmpty() || tokens_.DecryptTo(out, password);
}

BOOL CCryptData::AddSignID(DWORD id) {
    auto made = std::make_unique<CSignID>();
    made->SetId(id);
    // On failure the unique_ptr still owns the new item and frees it.
    if (!signIds_.AddSorted(made.get()))
        return FALSE;
    // The list took it over, or deleted it as a duplicate.
    made.release();
    return TRUE;
}

// Last means last in the order AddSorted keeps, not the most recently added. The empty check comes
// first, as there is no index GetCount() - 1 in an empty list.
BOOL CCryptData::GetLastSignID(DWORD* out) {
    return signIds_.IsNotEmpty() && signIds_.GetIdAt(signIds_.GetCount() - 1, out);
}

// Needs font data, a signer name and a signature in either form that Serialize stores: the piece
// list or the single block. It tests presence only and verifies nothing.
BOOL CCryptData::HasSignature() const {
    return !sign_->GetFontData()->IsEmpty() && !sign_->GetUserData()->GetSignerName().IsEmpty() &&
           (!pieceSignatures_.IsEmpty() || signatureLength_ != 0);
}
