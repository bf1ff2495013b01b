// The user data record and the signer's password signature.
#include "corvane/engine/user_data.h"

#include "context/token_cipher.h"
#include "corvane/com/memory.h"
#include "corvane/engine/password_check.h"
#include "corvane/engine/string_ids.h"

using namespace corvane::engine;

// Keeps the signer's details with a public key and a signature that stands for the password, which
// itself is not a field of the record. SignPassword signs a check code, derived from password and
// public key, with the private key; CheckPassword derives the code again and verifies the
// signature. The setters share SignPassword, and its signatureFailed_ flag stops Serialize from
// storing after a failed attempt. Cryptography and archiving need holder_, the security context,
// to be set first.
IMPLEMENT_SERIAL(CUserData, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

std::vector<BYTE> CopyOf(const BYTE* bytes, DWORD length) {
    // A null pointer or zero length becomes an empty vector, which SignPassword rejects as a
    // missing key.
    return bytes && length ? std::vector<BYTE>(bytes, bytes + length) : std::vector<BYTE>();
}

} // namespace

BOOL CUserData::GetUserData(CUserInfo* out) const {
    // An empty signer name means there is no record to hand out.
    if (!out || signerName_.IsEmpty())
        return FALSE;
    *out = {signerName_, created_, monikerName_, modified_, description_};
    return TRUE;
}

void CUserData::SetInfo(const CUserInfo& info) {
    signerName_ = info.signerName;
    created_ = info.created;
    monikerName_ = info.monikerName;
    modified_ = info.modified;
    description_ = info.description;
}

BOOL CUserData::SetUserData(const CUserInfo& info, const CString& password, const BYTE* privateKey,
                            DWORD privateKeyLength, const BYTE* publicKey, DWORD publicKeyLength) {
    // The details are replaced before signing, so they stay changed even when the result is FALSE,
    // which reports on the signature alone.
    SetInfo(info);
    return SetPassword(password, privateKey, privateKeyLength, publicKey, publicKeyLength);
}

BOOL CUserData::SetUserDataKeepKey(const CUserInfo& info, const CString& password, const BYTE* privateKey,
                                   DWORD privateKeyLength) {
    SetInfo(info);
    // Signs against the public key already held. The private key must be its partner, or
    // CheckPassword will not verify the new signature.
    return SetPasswordSignature(password, privateKey, privateKeyLength);
}

BOOL CUserData::SetPassword(const CString& password, const BYTE* privateKey, DWORD privateKeyLength,
                            const BYTE* publicKey, DWORD publicKeyLength) {
    std::vector<BYTE> given = CopyOf(publicKey, publicKeyLength);
    if (!SignPassword(password, privateKey, privateKeyLength, given))
        return FALSE;
    // Adopted only after signing succeeds, so a failure leaves the former key beside the former
    // signature that belongs to it.
    publicKey_ = std::move(given);
    return TRUE;
}

BOOL CUserData::SetPasswordSignature(const CString& password, const BYTE* privateKey,
                                     DWORD privateKeyLength) {
    return SignPassword(password, privateKey, privateKeyLength, publicKey_);
}

BOOL CUserData::SignPassword(const CString& password, const BYTE* privateKey, DWORD privateKeyLength,
                             std::span<const BYTE> publicKey) {
    // Raised first so that every early return leaves it set. It drops only once a new signature is
    // in place or a record has been loaded.
    signatureFailed_ = true;
    ISecurity* security = nullptr;
    if (!holder_ || !holder_->GetSecurity(&security) || !privateKey || privateKeyLength == 0 ||
        publicKey.empty())
        return FALSE;
    std::vector<BYTE> code = PasswordCheckCode(password, publicKey);
    if (code.empty())
        return FALSE;
    WidePassword wide(password);
    BYTE* signature = nullptr;
    ULONG length = 0;
    // The Security object deciphers the key under the password for this call only.
    const HRESULT hr =
        security->SignText(wide.get(), wide.get(), const_cast<BYTE*>(privateKey), privateKeyLength,
                           code.data(), ULONG(code.size()), &signature, &length);
    // The signature comes from the task allocator. Freeing null is harmless, so one path covers a
    // failed call and an empty result.
    if (FAILED(hr) || !signature || length == 0) {
        CoTaskMemFree(signature);
        return FALSE;
    }
    passwordSignature_.assign(signature, signature + length);
    CoTaskMemFree(signature);
    signatureFailed_ = false;
    return TRUE;
}

// FALSE does not always mean a wrong password: a missing holder, Security object, key or signature
// gives it too.
BOOL CUserData::CheckPassword(const CString& password) {
    ISecurity* security = nullptr;
    if (!holder_ || !holder_->GetSecurity(&security) || publicKey_.empty() || passwordSignature_.empty())
        return FALSE;
    std::vector<BYTE> code = PasswordCheckCode(password, publicKey_);
    if (code.empty())
        return FALSE;
    WidePassword wide(password);
    return SUCCEEDED(security->VerifyText(wide.get(), publicKey_.data(), ULONG(publicKey_.size()),
                                          code.data(), ULONG(code.size()), passwordSignature_.data(),
                                          ULONG(passwordSignature_.size())));
}

BOOL CUserData::GetPasswordSignature(BYTE** out, DWORD* length) {
    // The pointer leads into the member vector: the caller must not free it, and signing or
    // loading again can make it stale.
    if (out)
        *out = passwordSignature_.empty() ? nullptr : passwordSignature_.data();
    if (length)
        *length = DWORD(passwordSignature_.size());
    return !passwordSignature_.empty();
}

BOOL CUserData::IsIncomplete() const {
    // The description, moniker and dates may be missing without making the record incomplete.
    return signerName_.IsEmpty() || publicKey_.empty() || passwordSignature_.empty();
}

void CUserData::Store(CArchive& ar, CSecurityContext& context) {
    ISecurity* security = nullptr;
    if (!context.GetSecurity(&security)) {
        context.SetError(int(ids::kCantAccessCsp));
        return;
    }
    const PlainItem items[] = {PlainItem::Text(signerName_), PlainItem::Text(description_)};
    if (!WriteEncipheredItems(ar, context, items))
        return;
    // Both lengths come before both runs, and Load relies on exactly this order.
    ar << DWORD(publicKey_.size()) << DWORD(passwordSignature_.size());
    WriteByteRun(ar, publicKey_);
    WriteByteRun(ar, passwordSignature_);
    ar << created_ << modified_;
    const std::string& moniker = monikerName_.str();
    ar << DWORD(moniker.size());
    // The length word leaves out the NUL but the bytes include it: "abc" is stored as 3 followed
    // by four bytes.
    ar.Write(moniker.c_str(), UINT(moniker.size() + 1));
    ar << x509Signer_;
}

void CUserData::Load(CArchive& ar, CSecurityContext& context) {
    const PlainItem::Kind kinds[] = {PlainItem::Kind::Text, PlainItem::Kind::Text};
    // Everything up to the moniker is read into locals first, so a record that breaks off there
    // throws while the object still holds its former contents.
    std::vector<PlainItem> texts;
    if (!ReadEncipheredItems(ar, context, kinds, texts))
        return;
    DWORD publicKeyLength = 0;
    DWORD signatureLength = 0;
    ar >> publicKeyLength >> signatureLength;
    std::vector<BYTE> publicKey = ReadByteRun(ar, publicKeyLength);
    std::vector<BYTE> signature = ReadByteRun(ar, signatureLength);
    CTime created;
    CTime modified;
    ar >> created >> modified;
    DWORD monikerLength = 0;
    ar >> monikerLength;
    // The moniker's NUL follows its characters.
    if (ULONGLONG(monikerLength) + 1 > ar.GetRemaining())
        AfxThrowArchiveException(CArchiveException::endOfFile);
    const PlainItem moniker{PlainItem::Kind::Text, ReadByteRun(ar, monikerLength + 1)};

    signerName_ = texts[0].AsText();
    description_ = texts[1].AsText();
    publicKey_ = std::move(publicKey);
    passwordSignature_ = std::move(signature);
    created_ = created;
    modified_ = modified;
    monikerName_ = moniker.AsText();
    signatureFailed_ = false;
    // Older records end after the moniker.
    x509Signer_ = 0;
    // Tests whether a word is left, not its value, so a stored 0 is read as well.
    if (ar.PeekDWORD())
        ar >> x509Signer_;
}

void CUserData::Serialize(CArchive& ar) {
    if (!holder_)
        AfxThrowArchiveException(CArchiveException::generic);
    CSecurityContext& context = *holder_;
    context.ClearError();
    // Only storing is refused; loading still runs and replaces the failed state with the record's
    // own signature.
    if (ar.IsStoring() && signatureFailed_) {
        context.SetError(int(ids::kSignVerifyTextFailed));
        return;
    }
    if (!SerializePartClass(ar, GetThisClass(), context))
        return;
    RunPartRecord(ar, context, [&] { ar.IsStoring() ? Store(ar, context) : Load(ar, context); });
}

BOOL CUserData::SerializeToStorage(IStorage* storage, BOOL loading) {
    // Without a holder this returns FALSE before Serialize is reached, which would throw.
    return holder_ && SerializePartToStorage(*this, *holder_, storage, "User data", loading);
}

HRESULT CUserData::SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    return holder_ ? SerializePartToBlob(*this, *holder_, records, index, capacity, loading) : E_FAIL;
}

BOOL CUserData::SaveToFile(const char* path) {
    return holder_ && SavePartToFile(*this, *holder_, path);
}

BOOL CUserData::LoadFromFile(const char* path) {
    return holder_ && LoadPartFromFile(*this, *holder_, path);
}
