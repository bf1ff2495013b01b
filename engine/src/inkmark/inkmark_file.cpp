// The two forms in which an inkmark leaves memory: the inkmark file (its records in order, packed by the
// storage object into one compound-file stream) and the embedded state of a document; the trial load that
// proves a file readable before the object takes it, and the signer's private-key record read at log-in.
#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"

#include <string>

using namespace corvane::engine;

namespace {

// The file's records before the optional ones: private key, five of the keys part, chain, history, drawing.
constexpr DWORD kBaseRecordCount = 9;
constexpr char kCardLocation[] = "PCSC";

// A record array in task memory, every record's data freed with it.
class RecordArray {
public:
    RecordArray() = default;
    explicit RecordArray(DWORD count)
        : records_(static_cast<RAW_SIGNDATA*>(CoTaskMemAlloc(count * sizeof(RAW_SIGNDATA)))),
          count_(records_ ? count : 0) {
        for (DWORD i = 0; i < count_; ++i)
            records_[i] = RAW_SIGNDATA{};
    }
    RecordArray(const RecordArray&) = delete;
    RecordArray& operator=(const RecordArray&) = delete;
    ~RecordArray() {
        for (DWORD i = 0; records_ && i < count_; ++i)
            CoTaskMemFree(records_[i].lpData);
        CoTaskMemFree(records_);
    }

    RAW_SIGNDATA* get() const { return records_; }
    DWORD count() const { return count_; }
    // What a load hands out, to be filled through these two.
    RAW_SIGNDATA** put() { return &records_; }
    ULONG* putCount() { return &count_; }

private:
    RAW_SIGNDATA* records_ = nullptr;
    ULONG count_ = 0;
};

// A medium named by a path in the ANSI code page, or none.
class Medium {
public:
    Medium(ULONG tymed, const CString& path) : name_(corvane::ansiToWide(path.str())) {
        medium_.ambr_tymed = tymed;
        medium_.lpszFileName = tymed == AMBR_TYMED_PCSC ? nullptr : name_.data();
    }
    AMBRSTGMEDIUM* get() { return &medium_; }

private:
    std::u16string name_;
    AMBRSTGMEDIUM medium_{};
};

// A certificate list's record slot: SetData from it, or GetData (no certificate) into it.
// ids::kInvalidClassName when no slot is left or the list refuses its record. A list read into replaces the
// certificates the object held (a second inkmark opened into one object must not append its chain to the
// first one's); the built-in master it checks them against stays.
HRESULT EmptyKeepingMaster(IEnumCertificate* list) {
    ULONG count = 0;
    HRESULT hr = list->GetCertificatesCount(&count);
    while (SUCCEEDED(hr) && count > 0)
        hr = list->RemoveCertByIndex(--count);
    return hr;
}

HRESULT SerializeCertificateList(CSecurityContext& context, IEnumCertificate* list, RAW_SIGNDATA* records,
                                 DWORD* index, DWORD capacity, BOOL loading) {
    if (*index >= capacity) {
        context.SetError(int(ids::kInvalidClassName));
        return E_OUTOFMEMORY;
    }
    HRESULT hr = E_FAIL;
    RAW_SIGNDATA& slot = records[*index];
    if (list && loading) {
        hr = EmptyKeepingMaster(list);
        if (SUCCEEDED(hr))
            hr = list->SetData(&slot);
    } else if (list) {
        RAW_SIGNDATA* stored = nullptr;
        hr = list->GetData(&stored, nullptr);
        if (SUCCEEDED(hr) && stored) {
            slot.dwSize = stored->dwSize;
            slot.lpData = stored->lpData;
            slot.dwStorageFlags = 0;
        }
        CoTaskMemFree(stored);
    }
    if (FAILED(hr)) {
        context.SetError(int(ids::kInvalidClassName));
        return hr;
    }
    ++*index;
    return S_OK;
}

} // namespace

// The parts that the file's records go into: the object's own, or the trial load's temporary ones.
struct CCryptData::Parts {
    CSecurityContext& context;
    CSign& sign;
    IEnumCertificate*& certificates;
    IEnumCertificate*& x509Certificates;
    CSignEventList& events;
    CSigShow& drawing;
    CCardNumberList& tokens;
};

CCryptData::Parts CCryptData::OwnParts() {
    return {*context_, *sign_, certificates_, x509Certificates_, events_, drawing_, tokens_};
}

HRESULT CCryptData::SerializeParts(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    Parts parts = OwnParts();
    return SerializeParts(parts, records, index, capacity, loading);
}

HRESULT CCryptData::SerializeParts(Parts& parts, RAW_SIGNDATA* records, DWORD* index, DWORD capacity,
                                   BOOL loading) {
    if (!parts.certificates || !records || !index)
        return E_FAIL;
    HRESULT hr = parts.sign.SerializeToBlobs(records, index, capacity, loading);
    // Each step runs only while nothing failed; a step skipped for an error alone turns success into E_FAIL.
    const auto step = [&](auto&& run) {
        if (FAILED(hr))
            return;
        if (parts.context.GetError() != 0) {
            hr = E_FAIL;
            return;
        }
        hr = run();
    };
    step([&] {
        return SerializeCertificateList(parts.context, parts.certificates, records, index, capacity, loading);
    });
    // An X509 signer's list follows its chain; loading takes the flag from the user data just read.
    if (parts.sign.IsX509Signer()) {
        step([&] {
            if (loading) {
                ReleaseAndClear(&parts.x509Certificates);
                if (FAILED(CreateCertificateList(&parts.x509Certificates))) {
                    parts.context.SetError(int(ids::kInvalidClassName));
                    return E_FAIL;
                }
            }
            return SerializeCertificateList(parts.context, parts.x509Certificates, records, index, capacity,
                                            loading);
        });
    }
    step([&] { return parts.events.SerializeToBlob(records, index, capacity, loading); });
    step([&] { return parts.drawing.SerializeToBlob(records, index, capacity, loading); });
    return hr;
}

BOOL CCryptData::SerializeInkmarkRecords(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    Parts parts = OwnParts();
    return SerializeInkmarkRecords(parts, records, index, capacity, loading);
}

BOOL CCryptData::SerializeInkmarkRecords(Parts& parts, RAW_SIGNDATA* records, DWORD* index, DWORD capacity,
                                         BOOL loading) {
    CSign& sign = parts.sign;
    if (loading) {
        // A first record of another class: the key is kept on a smart card. The other flags stay, so a
        // token list read below is kept and written again.
        HRESULT hr = sign.SerializeSignerKeyToBlob(records, index, capacity, TRUE);
        if (FAILED(hr) && parts.context.GetError() == int(ids::kInvalidClassName)) {
            sign.SetFlags(sign.GetFlags() | CSign::kKeyOnCard);
            parts.context.ClearError();
            hr = S_OK;
        }
        if (FAILED(hr))
            return FALSE;
    } else if (!(sign.GetFlags() & CSign::kKeyOnCard) &&
               FAILED(sign.SerializeSignerKeyToBlob(records, index, capacity, FALSE))) {
        return FALSE;
    }
    if (FAILED(SerializeParts(parts, records, index, capacity, loading)) || parts.context.GetError() != 0)
        return FALSE;
    if (*index >= capacity)
        return TRUE;
    if (FAILED(parts.tokens.SerializeToBlob(records, index, capacity, loading)))
        return FALSE;
    // A token list read from the file is written again by the next save.
    if (loading)
        sign.SetFlags(sign.GetFlags() | CSign::kHasTokenList);
    return TRUE;
}

HRESULT CCryptData::SerializeToBlobs(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    HRESULT hr = SerializePartToBlob(*this, *context_, records, index, capacity, loading);
    if (SUCCEEDED(hr))
        hr = SerializeParts(records, index, capacity, loading);
    if (SUCCEEDED(hr) && *index < capacity)
        hr = signIds_.SerializeToBlob(records, index, capacity, loading);
    return hr;
}

BOOL CCryptData::SaveToFile(CString path) {
    context_->ClearError();
    if (keyOnCard_)
        sign_->SetFlags(sign_->GetFlags() | CSign::kKeyOnCard);
    // The count follows the flag word, which also decides which records are written.
    const DWORD flags = sign_->GetFlags();
    const DWORD count = kBaseRecordCount + ((flags & CSign::kHasTokenList) ? 1 : 0) -
                        ((flags & CSign::kKeyOnCard) ? 1 : 0) + (IsX509Signer() ? 1 : 0);
    RecordArray records(count);
    DWORD index = 0;
    HRESULT hr = E_FAIL;
    if (records.get() && SerializeInkmarkRecords(records.get(), &index, count, FALSE) && index == count &&
        context_->GetError() == 0 && storage_) {
        hr = storage_->SaveData(Medium(AMBR_TYMED_DMKFILE, path).get(), records.get(), count);
    }
    if ((flags & CSign::kKeyOnCard) && SUCCEEDED(hr)) {
        RecordArray key(1);
        DWORD keyIndex = 0;
        hr = key.get() ? sign_->SerializeSignerKeyToBlob(key.get(), &keyIndex, 1, FALSE) : E_OUTOFMEMORY;
        if (SUCCEEDED(hr))
            hr = storage_->SaveData(Medium(AMBR_TYMED_PCSC, CString()).get(), key.get(), 1);
        if (FAILED(hr))
            context_->SetError(int(ids::kCantSaveKeyToToken));
    }
    return SUCCEEDED(hr);
}

BOOL CCryptData::Open(const char* path, BOOL dropKeyAndTokens, CWnd* messageParent) {
    context_->ClearError();
    openFailureShown_ = FALSE;
    const CString file(path);
    RecordArray records;
    if (!storage_ ||
        FAILED(storage_->LoadData(Medium(AMBR_TYMED_DMKFILE, file).get(), records.put(), records.putCount())))
        context_->SetError(int(ids::kFileNotReadable));
    DWORD index = 0;
    if (context_->GetError() == 0 && !LoadRecords(records.get(), &index, records.count(), messageParent)) {
        openFailureShown_ = TRUE;
        if (context_->GetError() == 0)
            context_->SetError(int(ids::kFileNotReadable));
    }
    index = 0;
    if (context_->GetError() == 0)
        SerializeInkmarkRecords(records.get(), &index, records.count(), TRUE);
    if (context_->GetError() != 0)
        return FALSE;
    if (dropKeyAndTokens) {
        sign_->FreeKeyBuffers();
        tokens_.DeleteAll();
    }
    keyOnCard_ = (sign_->GetFlags() & CSign::kKeyOnCard) != 0;
    keyLocation_ = keyOnCard_ ? CString(kCardLocation) : file;
    fileName_ = file;
    return TRUE;
}

BOOL CCryptData::LoadRecords(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, CWnd* messageParent) {
    // The trial reads into parts of its own under a context of its own: the key record it reads must not
    // replace the key set of this inkmark's Security object unless the whole file reads.
    CSecurityContext trial;
    CSign sign;
    CSignEventList events;
    CSigShow drawing;
    CCardNumberList tokens;
    sign.SetErrorHolder(&trial);
    events.SetErrorHolder(&trial);
    drawing.SetErrorHolder(&trial);
    tokens.SetSecurityContext(&trial);
    IEnumCertificate* chain = nullptr;
    // An X509 signer's list is made as its record is read; other files have none.
    IEnumCertificate* x509 = nullptr;
    BOOL ok = FALSE;
    if (FAILED(CreateCertificateList(&chain))) {
        trial.SetError(int(ids::kCantCreateCertificateList));
    } else if (records && index) {
        Parts parts{trial, sign, chain, x509, events, drawing, tokens};
        ok = SerializeInkmarkRecords(parts, records, index, capacity, TRUE) && trial.GetError() == 0;
        // A chain holds the master, the issuer and the signer; an X509 signer's list an issuer and the
        // signer.
        if (ok && (CertificateCount(chain) < 3 || (sign.IsX509Signer() && CertificateCount(x509) < 2))) {
            trial.SetError(int(ids::kCantCreateCertificateList));
            ok = FALSE;
        }
    }
    ReleaseAndClear(&chain);
    ReleaseAndClear(&x509);
    if (!ok) {
        EngineMessageBox(ids::kFileNotReadable, messageParent, MB_ICONSTOP);
        return FALSE;
    }
    // The trial's Security object holds the file's key set, proven importable: the load that follows brings
    // the same key set to it and imports nothing again.
    context_->TakeSecurity(trial);
    return TRUE;
}

BOOL CCryptData::LoadPrivateKey(CString location) {
    context_->ClearError();
    const bool card = location.str() == kCardLocation;
    RecordArray record;
    HRESULT hr = E_FAIL;
    if (storage_ && card) {
        hr = storage_->LoadData(Medium(AMBR_TYMED_PCSC, CString()).get(), record.put(), record.putCount());
    } else if (storage_) {
        hr = storage_->LoadDataSingle(Medium(AMBR_TYMED_DMKFILE, location).get(), record.put(), 0);
        *record.putCount() = SUCCEEDED(hr) && record.get() ? 1 : 0;
    }
    if (FAILED(hr) || !record.get() || record.count() == 0) {
        context_->SetError(int(card ? ids::kCantLoadKeyFromToken : ids::kCantOpenFile));
        return FALSE;
    }
    DWORD index = 0;
    if (FAILED(sign_->SerializeSignerKeyToBlob(record.get(), &index, 1, TRUE)) || context_->GetError() != 0)
        return FALSE;
    const DWORD flags = sign_->GetFlags();
    if (!(flags & CSign::kHasTokenList))
        return TRUE;
    // The token list is the file's last record: after the nine, an X509 signer's list, less the key record
    // of a key kept on the card.
    DWORD tokenIndex = kBaseRecordCount + (IsX509Signer() ? 1 : 0);
    CString file = location;
    if (flags & CSign::kKeyOnCard) {
        file = fileName_;
        --tokenIndex;
    }
    RecordArray tokens;
    if (FAILED(storage_->LoadDataSingle(Medium(AMBR_TYMED_DMKFILE, file).get(), tokens.put(), tokenIndex)) ||
        !tokens.get()) {
        context_->SetError(int(ids::kCantOpenFile));
        return FALSE;
    }
    *tokens.putCount() = 1;
    index = 0;
    return SUCCEEDED(tokens_.SerializeToBlob(tokens.get(), &index, 1, TRUE));
}
