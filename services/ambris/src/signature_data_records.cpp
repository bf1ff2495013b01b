// The signature data object's record arrays: the inkmark file (medium 64) with or without its private-key
// record, and the embedded state of a document (any other medium) with its control data and CCryptData
// record first. The parts follow in one order from the key set on: key set, user data, font data, caption,
// object states, certificate chain, an X509 signer's list, history, and what the object keeps unread.
#include "corvane/base/text.h"
#include "corvane/services/results.h"
#include "signature_data_object.h"
#include "signature_storage_records.h"

#include <cstring>

namespace corvane::services {

namespace {

constexpr ULONG kControlDataSize = 12;
// Key set, user data, font data, caption, object states, chain, history.
constexpr ULONG kPartRecords = 7;

struct Layout {
    bool keyRecord = false; // record 0: the private-key record
    bool embedded = false;  // records 0 and 1: control data and the CCryptData record
    ULONG base = 0;         // the key set's record
};

Layout LayoutOf(const AMBRSTGMEDIUM& medium, ULONG flags) {
    if (medium.ambr_tymed != AMBR_TYMED_DMKFILE)
        return {false, true, 2};
    return flags == 0 ? Layout{true, false, 1} : Layout{false, false, 0};
}

std::vector<BYTE> BytesOf(const RAW_SIGNDATA& record) {
    return record.lpData ? std::vector<BYTE>(record.lpData, record.lpData + record.dwSize)
                         : std::vector<BYTE>();
}

DWORD DwordAt(const BYTE* bytes) {
    return DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
}

// Removes the list's certificates, last first; the built-in master stays.
void EmptyList(IEnumCertificate* list) {
    ULONG count = 0;
    while (SUCCEEDED(list->GetCertificatesCount(&count)) && count > 0 &&
           SUCCEEDED(list->RemoveCertByIndex(count - 1))) {
    }
}

} // namespace

HRESULT CSignatureData::LoadSignature(AMBRSTGMEDIUM* pMedium, ULONG dwFlags) {
    if (!pMedium)
        return AMBR_E_MISSING_ARGUMENT;
    ComPtr<ISignatureStorage> storage;
    if (const HRESULT hr = takeStorage(storage); FAILED(hr))
        return hr;
    LoadedRecords loaded;
    if (const HRESULT hr = storage->LoadData(pMedium, &loaded.records, &loaded.count); FAILED(hr))
        return hr;
    if (const HRESULT hr = takeSecurity(); FAILED(hr))
        return hr;
    if (const HRESULT hr = takeCertificates(); FAILED(hr))
        return hr;
    const Layout layout = LayoutOf(*pMedium, dwFlags);
    if (loaded.count < layout.base + kPartRecords)
        return E_UNEXPECTED;
    RAW_SIGNDATA* records = loaded.records;

    HRESULT hr = S_OK;
    if (layout.keyRecord) {
        // The key must be there, but it is read again from the file when it is needed.
        hr = keyRecord_.Unpack(&records[0]);
    } else if (layout.embedded) {
        if (records[0].dwSize < kControlDataSize || !records[0].lpData)
            hr = E_OUTOFMEMORY;
        else
            for (size_t i = 0; i < controlData_.size(); ++i)
                controlData_[i] = DwordAt(records[0].lpData + 4 * i);
        if (SUCCEEDED(hr))
            hr = cryptData_.LoadFromRecord(&records[1]);
    }
    keyRecord_.Clear();
    ULONG at = layout.base;
    const auto next = [&](auto&& load) {
        if (SUCCEEDED(hr))
            hr = at < loaded.count ? load(&records[at]) : E_UNEXPECTED;
        ++at;
    };
    next([&](RAW_SIGNDATA* r) { return security_->SetData(ALL_SECURITY_DATA, r); });
    next([&](RAW_SIGNDATA* r) { return userData_.LoadFromRecord(r, security_.get()); });
    next([&](RAW_SIGNDATA* r) { return fontData_.LoadFromRecord(r, security_.get()); });
    next([&](RAW_SIGNDATA* r) { return watermark_.LoadFromRecord(r, security_.get()); });
    next([&](RAW_SIGNDATA* r) { return objectStates_.LoadFromRecord(r); });
    next([&](RAW_SIGNDATA* r) {
        EmptyList(certificates_.get());
        return certificates_->SetData(r);
    });
    if (FAILED(hr))
        return hr;
    hasX509List_ = userData_.x509Signer != 0;
    x509List_.clear();
    if (hasX509List_)
        next([&](RAW_SIGNDATA* r) {
            x509List_ = BytesOf(*r);
            return S_OK;
        });
    next([&](RAW_SIGNDATA* r) { return events_.LoadFromRecord(r); });
    if (FAILED(hr))
        return hr;
    afterHistory_.clear();
    for (; at < loaded.count; ++at)
        afterHistory_.push_back(BytesOf(records[at]));
    afterHistoryFromFile_ = !layout.embedded;
    if (pMedium->ambr_tymed == AMBR_TYMED_DMKFILE && pMedium->lpszSigFileName)
        cryptData_.keyLocation = wideToAnsi(pMedium->lpszSigFileName);
    return S_OK;
}

HRESULT CSignatureData::SaveSignature(AMBRSTGMEDIUM* pMedium, ULONG dwFlags) {
    if (!pMedium)
        return AMBR_E_MISSING_ARGUMENT;
    if (!moduleChooser_)
        return E_FAIL;
    ComPtr<ISignatureStorage> storage;
    if (const HRESULT hr = takeStorage(storage); FAILED(hr))
        return hr;
    if (const HRESULT hr = takeSecurity(); FAILED(hr))
        return hr;
    if (const HRESULT hr = security_->IsValid(); FAILED(hr))
        return hr;
    if (const HRESULT hr = takeCertificates(); FAILED(hr))
        return hr;
    const Layout layout = LayoutOf(*pMedium, dwFlags);

    SavedRecords saved;
    HRESULT hr = S_OK;
    const auto add = [&](auto&& save) {
        if (SUCCEEDED(hr))
            hr = save(saved.Add());
    };
    if (layout.keyRecord)
        add([&](RAW_SIGNDATA* r) { return keyRecord_.Pack(r); });
    if (layout.embedded) {
        add([&](RAW_SIGNDATA* r) {
            std::vector<BYTE> bytes;
            for (DWORD value : controlData_)
                for (int shift = 0; shift < 32; shift += 8)
                    bytes.push_back(BYTE(value >> shift));
            return CopyRecord(bytes, r);
        });
        add([&](RAW_SIGNDATA* r) { return cryptData_.SaveToRecord(r); });
    }
    add([&](RAW_SIGNDATA* r) { return security_->GetData(ALL_SECURITY_DATA, r); });
    add([&](RAW_SIGNDATA* r) { return userData_.SaveToRecord(r, security_.get()); });
    add([&](RAW_SIGNDATA* r) { return fontData_.SaveToRecord(r, security_.get()); });
    add([&](RAW_SIGNDATA* r) { return watermark_.SaveToRecord(r, security_.get()); });
    add([&](RAW_SIGNDATA* r) { return objectStates_.SaveToRecord(r); });
    add([&](RAW_SIGNDATA* r) { return TakeListRecord(certificates_.get(), r); });
    if (hasX509List_)
        add([&](RAW_SIGNDATA* r) { return CopyRecord(x509List_, r); });
    add([&](RAW_SIGNDATA* r) { return events_.SaveToRecord(r); });
    // The drawing stays where it was loaded; what followed it only in a form of the same kind. An inkmark
    // file without a drawing ends with an empty record in its place.
    for (size_t i = 0; i < afterHistory_.size(); ++i)
        if (i == 0 || afterHistoryFromFile_ == !layout.embedded)
            add([&](RAW_SIGNDATA* r) { return CopyRecord(afterHistory_[i], r); });
    if (afterHistory_.empty() && !layout.embedded)
        saved.Add();
    if (FAILED(hr))
        return hr;
    return storage->SaveData(pMedium, saved.Data(), saved.Count());
}

} // namespace corvane::services
