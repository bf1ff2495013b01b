#include "trust_registry.h"

#include "certificate_strings.h"
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/services/common/trust_values.h"
#include "corvane/services/results.h"
#include "field_access.h"
#include "field_names.h"
#include "list_format.h"

#include <optional>

namespace corvane::services {

namespace {

// The longest key name the registry takes.
constexpr size_t kIdLimit = 255;
// Far above one certificate; a larger value is not one.
constexpr DWORD kValueLimit = 1 << 20;

// The key path of `id`; none for an id that is empty, too long or would reach another key.
std::optional<std::string> keyPath(const std::string& id) {
    if (id.empty() || id.size() > kIdLimit || id.find('\\') != std::string::npos)
        return std::nullopt;
    std::string path;
    for (UINT part : {IDS_SOFTWARE, IDS_COMPANY, IDS_PRODUCT, IDS_CERTIFICATES, IDS_PRODUCT})
        path += certificateString(part) + '\\';
    return path + id;
}

class Key {
public:
    ~Key() {
        if (key_)
            RegCloseKey(key_);
    }
    HKEY* put() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

bool readValue(HKEY key, const std::string& name, std::vector<BYTE>& bytes) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size > kValueLimit)
        return false;
    bytes.resize(size);
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS)
        return false;
    bytes.resize(size);
    return true;
}

HRESULT ansiField(ICertificate* certificate, const WCHAR* name, std::string& text) {
    std::u16string wide;
    if (const HRESULT hr = readText(certificate, name, wide); FAILED(hr))
        return hr;
    text = wideToAnsi(wide);
    return S_OK;
}

} // namespace

HRESULT registerTrusted(ICertificate* certificate) {
    StoredCertificate stored;
    LONG fromOld = 0;
    std::vector<BYTE> bytes;
    std::string id, displayName;
    if (const HRESULT hr = captureFields(certificate, stored); FAILED(hr))
        return hr;
    certificate->GetFromOld(&fromOld);
    stored.fromOld = fromOld != 0;
    if (const HRESULT hr = writeList({&stored, 1}, bytes); FAILED(hr))
        return hr;
    if (const HRESULT hr = ansiField(certificate, names::kCertificateId, id); FAILED(hr))
        return hr;
    if (const HRESULT hr = ansiField(certificate, names::kDisplayName, displayName); FAILED(hr))
        return hr;
    const auto path = keyPath(id);
    Key key;
    if (!path || !displayNameFitsTrustKey(displayName) ||
        RegCreateKeyExA(HKEY_CURRENT_USER, path->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    return writeTrustedValues(key.get(), displayName, bytes, false) ? S_OK : E_FAIL;
}

HRESULT readRegisteredCopy(ICertificate* certificate, StoredCertificate& stored) {
    std::string id, displayName;
    if (const HRESULT hr = ansiField(certificate, names::kCertificateId, id); FAILED(hr))
        return hr;
    if (const HRESULT hr = ansiField(certificate, names::kDisplayName, displayName); FAILED(hr))
        return hr;
    return readRegistered(id, &displayName, stored);
}

HRESULT readRegistered(const std::string& id, const std::string* valueName, StoredCertificate& stored) {
    const auto path = keyPath(id);
    Key key;
    if (!path || RegOpenKeyExA(HKEY_CURRENT_USER, path->c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return AMBR_E_NOT_TRUSTED_EDITOR;
    std::string name;
    if (valueName) {
        name = *valueName;
    } else {
        std::vector<BYTE> nameBytes;
        if (!readValue(key.get(), kTrustedNameValue, nameBytes))
            return AMBR_E_NOT_TRUSTED_EDITOR;
        // The characters up to the first zero: a name stored with its terminator names the same value.
        name.assign(nameBytes.begin(), nameBytes.end());
        name = name.c_str();
    }
    std::vector<BYTE> bytes;
    if (!readValue(key.get(), name, bytes))
        return AMBR_E_NOT_TRUSTED_EDITOR;
    ListReading reading = readList(bytes, OlderForm::SingleObject);
    if (FAILED(reading.result) || reading.certificates.empty())
        return AMBR_E_NOT_TRUSTED_EDITOR;
    stored = std::move(reading.certificates.front());
    return S_OK;
}

} // namespace corvane::services
