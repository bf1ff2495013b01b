/*
 * Writes editor certificates to the current user's registry, reads them back and judges how a
 * given certificate relates to them. The id names the key and the display name the value;
 * readRegistered does this lookup both for the stored copy and for the conflict check. A copy that
 * is found goes to compareTrusted, and when there is none the same id or the same name is searched
 * elsewhere. Registry handles live in Key objects, so early returns close them.
 */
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

// The key that holds one subkey per registered id.
std::string trustedCertificatesPath() {
    std::string path;
    for (UINT part : {IDS_SOFTWARE, IDS_COMPANY, IDS_PRODUCT, IDS_CERTIFICATES, IDS_PRODUCT})
        path += (path.empty() ? "" : "\\") + certificateString(part);
    return path;
}

// The key path of `id`; none for an id that is empty, too long or would reach another key.
std::optional<std::string> keyPath(const std::string& id) {
    if (id.empty() || id.size() > kIdLimit || id.find('\\') != std::string::npos)
        return std::nullopt;
    return trustedCertificatesPath() + '\\' + id;
}

// Closes its registry handle at the end of its scope. put() gives the address for an open or
// create call and releases nothing already held, so one Key serves one such call.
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

// Asks for the size first, refuses more than kValueLimit before anything is allocated, then
// fetches the data. A value that grew between the two calls fails the second one and counts as
// unreadable.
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

// The display name that the key of a registered id names in its "Name" value.
std::optional<std::string> registeredName(HKEY key) {
    std::vector<BYTE> bytes;
    if (!readValue(key, kTrustedNameValue, bytes))
        return std::nullopt;
    // The characters up to the first zero: a name stored with its terminator names the same value.
    return std::string(bytes.begin(), bytes.end()).c_str();
}

// Whether a registered id other than `id` holds `displayName`, in any case.
bool nameRegisteredElsewhere(const std::string& id, const std::string& displayName) {
    Key all;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, trustedCertificatesPath().c_str(), 0, KEY_READ, all.put()) !=
        ERROR_SUCCESS)
        return false;
    const std::string wanted = upperAnsi(displayName);
    char subkey[kIdLimit + 1];
    for (DWORD index = 0;; ++index) {
        DWORD size = sizeof subkey;
        const LONG found = RegEnumKeyExA(all.get(), index, subkey, &size, nullptr, nullptr, nullptr, nullptr);
        // A key name that needs more than 255 bytes does not fit `subkey`; the search goes on with
        // the next index instead of ending.
        if (found == ERROR_MORE_DATA)
            continue;
        if (found != ERROR_SUCCESS)
            return false;
        Key other;
        // The certificate's own key is no conflict; both ids are upper-cased because key names
        // ignore case.
        if (upperAnsi(subkey) == upperAnsi(id) ||
            RegOpenKeyExA(all.get(), subkey, 0, KEY_READ, other.put()) != ERROR_SUCCESS)
            continue;
        if (const auto name = registeredName(other.get()); name && upperAnsi(*name) == wanted)
            return true;
    }
}

HRESULT ansiField(ICertificate* certificate, const WCHAR* name, std::string& text) {
    std::u16string wide;
    if (const HRESULT hr = readText(certificate, name, wide); FAILED(hr))
        return hr;
    text = wideToAnsi(wide);
    return S_OK;
}

// The certificate's "Certificate ID" and "Display name" in the ANSI code page.
HRESULT idAndName(ICertificate* certificate, std::string& id, std::string& displayName) {
    if (const HRESULT hr = ansiField(certificate, names::kCertificateId, id); FAILED(hr))
        return hr;
    return ansiField(certificate, names::kDisplayName, displayName);
}

} // namespace

// Gathers the fields, the list bytes and both names before touching the registry, so a certificate
// that lacks one of them leaves no key behind. A failing writeTrustedValues comes after the key
// was opened or created.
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
    if (const HRESULT hr = idAndName(certificate, id, displayName); FAILED(hr))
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
    if (const HRESULT hr = idAndName(certificate, id, displayName); FAILED(hr))
        return hr;
    return readRegistered(id, &displayName, stored);
}

// `match` is set only when a copy was read under both id and display name. With id 7 registered as
// "Editor", the pair 7 and "Editor" is compared, 7 and "Other" is a conflict by id, 8 and "EDITOR"
// a conflict by name, and 8 and "Other" is not trusted.
HRESULT matchRegistered(ICertificate* certificate, TrustMatch& match) {
    std::string id, displayName;
    if (const HRESULT hr = idAndName(certificate, id, displayName); FAILED(hr))
        return hr;
    StoredCertificate registered, listed;
    if (SUCCEEDED(readRegistered(id, &displayName, registered))) {
        if (const HRESULT hr = captureFields(certificate, listed); FAILED(hr))
            return hr;
        match = compareTrusted(registered, listed);
        return match == TrustMatch::Different ? AMBR_E_ISSUER_CONFLICT : S_OK;
    }
    // Without a value name the lookup follows the key's "Name" value, so an id is recognised
    // whatever display name it was registered with; `registered` is only scratch space here.
    if (SUCCEEDED(readRegistered(id, nullptr, registered)) || nameRegisteredElsewhere(id, displayName))
        return AMBR_E_ISSUER_CONFLICT;
    return AMBR_E_NOT_TRUSTED_EDITOR;
}

HRESULT readRegistered(const std::string& id, const std::string* valueName, StoredCertificate& stored) {
    const auto path = keyPath(id);
    Key key;
    if (!path || RegOpenKeyExA(HKEY_CURRENT_USER, path->c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return AMBR_E_NOT_TRUSTED_EDITOR;
    const std::optional<std::string> name = valueName ? *valueName : registeredName(key.get());
    if (!name)
        return AMBR_E_NOT_TRUSTED_EDITOR;
    std::vector<BYTE> bytes;
    if (!readValue(key.get(), *name, bytes))
        return AMBR_E_NOT_TRUSTED_EDITOR;
    ListReading reading = readList(bytes, OlderForm::SingleObject);
    if (FAILED(reading.result) || reading.certificates.empty())
        return AMBR_E_NOT_TRUSTED_EDITOR;
    // The first certificate counts, and `stored` changes only on this success path.
    stored = std::move(reading.certificates.front());
    return S_OK;
}

} // namespace corvane::services
