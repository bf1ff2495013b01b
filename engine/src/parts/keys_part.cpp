// The keys part: its parts' records, the Security object's key record and the private-key record.
#include "corvane/engine/keys_part.h"

#include "context/task_secret.h"
#include "context/token_cipher.h"
#include "corvane/base/little_endian.h"
#include "corvane/com/memory.h"
#include "corvane/engine/string_ids.h"

#include <openssl/crypto.h>

using namespace corvane::engine;

// Keeps an enciphered private key beside the four parts of a keys object and moves them through
// archives, files, storages and blob arrays. CreateKeys or a loading SerializePrivateKey fills
// encipheredKey_, which DecryptPrivateKey and ReencryptPrivateKey then work on. The object and its
// parts share one error holder, set by SetErrorHolder, and the paths that run several parts stop
// at the first failure. The private key travels in a record of its own: neither Serialize nor
// SaveAllToStorage includes it, so a caller who wants everything makes both calls.
IMPLEMENT_SERIAL(CSign, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr const char* kPrivateKeyTag = "PRIVATEKEY";

// A record of the keys part handed to a persistence path, which runs a part's Serialize.
template <class Body> class Record : public CObject {
public:
    explicit Record(Body body) : body_(std::move(body)) {}
    // The archive knows its direction, so one body serves storing and loading. The bodies below
    // capture `this`, so a Record must not outlive the call that makes it.
    void Serialize(CArchive& ar) override { body_(ar); }

private:
    Body body_;
};

// Whether `key` is a whole RSA private key blob: a key deciphered under a wrong password is noise that
// fails these checks. Header (type, version, reserved, algorithm), "RSA2", bit length, public exponent,
// then the modulus and private exponent (bit length / 8 each) and five halves (bit length / 16 each).
bool IsPrivateKeyBlob(const BYTE* key, ULONG length) {
    // The length test comes first because the fixed fields read below all lie inside these 20
    // bytes.
    constexpr ULONG kHeader = 20;
    if (length < kHeader || key[0] != 0x07 || key[1] != 0x02 || key[2] != 0 || key[3] != 0)
        return false;
    const DWORD algorithm = corvane::loadDword(key + 4);
    if ((algorithm != 0x2400 && algorithm != 0xA400) || corvane::loadDword(key + 8) != 0x32415352)
        return false;
    const DWORD bits = corvane::loadDword(key + 12);
    // A multiple of 16 keeps both divisions below exact.
    if (bits == 0 || bits % 16 != 0 || bits > 16384)
        return false;
    // For 2048 bits this is 20 + 256 * 2 + 128 * 5 = 1172 bytes. Extra bytes at the end are
    // refused as well as missing ones.
    return length == kHeader + bits / 8 * 2 + bits / 16 * 5;
}

} // namespace

// Both parts exist from construction on, so the other methods use them without a null test.
CSign::CSign() : userData_(std::make_unique<CUserData>()), fontData_(std::make_unique<CFontData>()) {}

CSign::~CSign() {
    // OPENSSL_cleanse is not optimized away, as a plain memset just before the memory is freed
    // could be.
    OPENSSL_cleanse(initKey_.data(), initKey_.size());
}

// Every part must get the same context: Serialize looks at holder_ alone to learn that a part
// failed.
void CSign::SetErrorHolder(CSecurityContext* context) {
    holder_ = context;
    userData_->SetErrorHolder(context);
    fontData_->SetErrorHolder(context);
    watermark_.SetErrorHolder(context);
    objectStates_.SetErrorHolder(context);
}

// Only the font and the user data count here; the watermark and the state texts do not.
BOOL CSign::IsIncomplete() const {
    return fontData_->IsEmpty() || userData_->IsIncomplete();
}

// Makes new keys in the Security object, then enciphers `key` under the password. If CreateData
// fails, the fields here are untouched. If a later step fails, the former keys are already
// replaced; when it is the encryption, encipheredKey_ is left empty and DecryptPrivateKey refuses
// to run.
BOOL CSign::CreateKeys(const CString& password, const BYTE* key, DWORD length, DWORD flags) {
    ISecurity* security = nullptr;
    if (!key || length == 0 || !holder_ || !holder_->GetSecurity(&security))
        return FALSE;
    if (FAILED(security->CreateData(ALL_SECURITY_DATA)))
        return FALSE;
    // The new session key leaves nothing enciphered before it readable.
    OPENSSL_cleanse(initKey_.data(), initKey_.size());
    initKey_.clear();
    // Without this flag initKey_ stays empty, and EncryptData below gets a null pointer and a
    // length of 0.
    if (flags & kMakeInitKey) {
        TaskSecret random;
        if (FAILED(security->CreateRandomData(8, &random.bytes, &random.length)))
            return FALSE;
        initKey_.assign(random.bytes, random.bytes + random.length);
    }
    plainKeyLength_ = length;
    encipheredKey_.clear();
    WidePassword wide(password);
    // EncryptData takes arrays of inputs, so the single key is passed as the address of one
    // pointer with a count of 1. The cast is there because that parameter is not const.
    BYTE* input = const_cast<BYTE*>(key);
    ULONG inputLength = length;
    TaskSecret enciphered;
    if (FAILED(security->EncryptData(wide.get(), initKey_.empty() ? nullptr : initKey_.data(),
                                     ULONG(initKey_.size()), 1, &input, &inputLength, &enciphered.bytes,
                                     &enciphered.length)))
        return FALSE;
    encipheredKey_.assign(enciphered.bytes, enciphered.bytes + enciphered.length);
    return TRUE;
}

// Hands the plain key to the caller, who owns the block from then on; `key` and `length` are
// written only on success. As the result must pass IsPrivateKeyBlob, a key of another format can
// be enciphered by CreateKeys but is not returned here.
BOOL CSign::DecryptPrivateKey(BYTE** key, DWORD* length, const CString& password) {
    ISecurity* security = nullptr;
    if (!key || !length || encipheredKey_.empty() || !holder_ || !holder_->GetSecurity(&security))
        return FALSE;
    WidePassword wide(password);
    BYTE* input = encipheredKey_.data();
    ULONG inputLength = ULONG(encipheredKey_.size());
    TaskSecret plain;
    if (FAILED(security->DecryptData(wide.get(), nullptr, 0, 1, &input, &inputLength, &plain.bytes,
                                     &plain.length)) ||
        !IsPrivateKeyBlob(plain.bytes, plain.length))
        return FALSE;
    *length = plain.length;
    *key = plain.Release();
    return TRUE;
}

// Takes the plain key, for example from DecryptPrivateKey, and enciphers it under a new password.
// encipheredKey_ is replaced only after the encryption succeeded, so a failure leaves the old
// password working. plainKeyLength_ is not updated, so `key` has to be of the same length as
// before.
BOOL CSign::ReencryptPrivateKey(const BYTE* key, DWORD length, const CString& newPassword) {
    ISecurity* security = nullptr;
    if (!key || length == 0 || !holder_ || !holder_->GetSecurity(&security))
        return FALSE;
    WidePassword wide(newPassword);
    BYTE* input = const_cast<BYTE*>(key);
    ULONG inputLength = length;
    TaskSecret enciphered;
    if (FAILED(security->EncryptData(wide.get(), nullptr, 0, 1, &input, &inputLength, &enciphered.bytes,
                                     &enciphered.length)))
        return FALSE;
    encipheredKey_.assign(enciphered.bytes, enciphered.bytes + enciphered.length);
    return TRUE;
}

// With `withParts` FALSE only the class header is written or read. Without a holder there is
// nowhere to record an error, so the call throws instead.
void CSign::Serialize(CArchive& ar, BOOL withParts) {
    if (!holder_)
        AfxThrowArchiveException(CArchiveException::generic);
    holder_->ClearError();
    if (!SerializePartClass(ar, GetThisClass(), *holder_) || !withParts)
        return;
    // This is the order of the parts in the stored record; changing it makes existing records
    // unreadable.
    CObject* parts[] = {userData_.get(), fontData_.get(), &watermark_, &objectStates_};
    for (CObject* part : parts) {
        // Tested before each part because a part's Serialize may begin with ClearError, as the
        // font data's does: going on would wipe out the earlier failure. An error of the last part
        // stays in the holder for the caller.
        if (holder_->GetError() != 0)
            return;
        part->Serialize(ar);
    }
}

BOOL CSign::SaveToFile(const char* path) {
    Record all([this](CArchive& ar) { Serialize(ar, TRUE); });
    return holder_ && SavePartToFile(all, *holder_, path);
}

BOOL CSign::LoadFromFile(const char* path) {
    Record all([this](CArchive& ar) { Serialize(ar, TRUE); });
    return holder_ && LoadPartFromFile(all, *holder_, path);
}

// Only the class header goes into this stream; SaveAllToStorage gives the parts their own calls.
BOOL CSign::SerializeToStorage(IStorage* storage, BOOL loading) {
    Record header([this](CArchive& ar) { Serialize(ar, FALSE); });
    return holder_ && SerializePartToStorage(header, *holder_, storage, "Cryptography keys", loading);
}

// Loads as well as saves, as `loading` says. The chain ends at the first failure, and what earlier
// parts have already loaded stays loaded.
BOOL CSign::SaveAllToStorage(IStorage* storage, BOOL loading) {
    return SerializeToStorage(storage, loading) && userData_->SerializeToStorage(storage, loading) &&
           fontData_->SerializeToStorage(storage, loading) &&
           watermark_.SerializeToStorage(storage, loading) &&
           objectStates_.SerializeToStorage(storage, loading);
}

// Uses holder_ without a test, so the caller must have made sure it is set, as SerializeToBlobs
// does. `*index` moves on only after success.
HRESULT CSign::SerializeKeySet(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    if (!records || !index)
        return E_INVALIDARG;
    if (*index >= capacity) {
        holder_->SetError(int(ids::kInvalidClassName));
        return E_OUTOFMEMORY;
    }
    ISecurity* security = nullptr;
    if (!holder_->GetSecurity(&security))
        return E_FAIL;
    RAW_SIGNDATA& slot = records[*index];
    // Loading gives the slot's keys to the Security object; storing fills the slot from it.
    const HRESULT hr =
        loading ? security->SetData(ALL_SECURITY_DATA, &slot) : security->GetData(ALL_SECURITY_DATA, &slot);
    if (FAILED(hr)) {
        holder_->SetError(int(ids::kInvalidClassName));
        return hr;
    }
    ++*index;
    return S_OK;
}

// The key set takes the first slot, so on loading the Security object has its keys before the font
// record is deciphered through it. After a failure `*index` still counts the records that were
// finished.
HRESULT CSign::SerializeToBlobs(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    if (!holder_)
        return E_FAIL;
    holder_->ClearError();
    HRESULT hr = SerializeKeySet(records, index, capacity, loading);
    if (FAILED(hr))
        return hr;
    const auto next = [&](auto& part) {
        // Both are tested because a part may clear the shared error when it starts.
        if (SUCCEEDED(hr) && holder_->GetError() == 0)
            hr = part.SerializeToBlob(records, index, capacity, loading);
    };
    next(*userData_);
    next(*fontData_);
    next(watermark_);
    next(objectStates_);
    // An error left in the holder turns a successful result into E_FAIL.
    return SUCCEEDED(hr) && holder_->GetError() != 0 ? E_FAIL : hr;
}

// The record is the tag, the plain length, the enciphered length, the enciphered bytes and the
// flags. The key is stored as it stands in encipheredKey_, so no password is needed here.
void CSign::SerializePrivateKey(CArchive& ar) {
    if (!holder_)
        AfxThrowArchiveException(CArchiveException::generic);
    CSecurityContext& context = *holder_;
    context.ClearError();
    RunPartRecord(ar, context, [&] {
        if (ar.IsStoring()) {
            ar << CString(kPrivateKeyTag) << plainKeyLength_ << DWORD(encipheredKey_.size());
            WriteByteRun(ar, encipheredKey_);
            ar << flags_;
            return;
        }
        CString tag;
        ar >> tag;
        if (tag != kPrivateKeyTag) {
            context.SetError(int(ids::kInvalidClassName));
            return;
        }
        // Read into locals first: a record that ends too early leaves the present key and its
        // length as they were.
        DWORD plainLength = 0;
        DWORD encipheredLength = 0;
        ar >> plainLength >> encipheredLength;
        std::vector<BYTE> enciphered = ReadByteRun(ar, encipheredLength);
        plainKeyLength_ = plainLength;
        encipheredKey_ = std::move(enciphered);
        // Older records end after the key.
        flags_ = 0;
        // The test asks whether another DWORD is there, not whether it is nonzero, so a stored 0
        // is read as well.
        if (ar.PeekDWORD())
            ar >> flags_;
    });
}

// Keeps the key in a named stream of its own, beside those of SaveAllToStorage.
BOOL CSign::SerializeSignerKeyToStorage(IStorage* storage, BOOL loading) {
    Record key([this](CArchive& ar) { SerializePrivateKey(ar); });
    return holder_ && SerializePartToStorage(key, *holder_, storage, "User private key", loading);
}

HRESULT CSign::SerializeSignerKeyToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    Record key([this](CArchive& ar) { SerializePrivateKey(ar); });
    return holder_ ? SerializePartToBlob(key, *holder_, records, index, capacity, loading) : E_FAIL;
}
