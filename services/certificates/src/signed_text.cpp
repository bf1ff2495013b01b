/*
 * Prepares the two inputs of a certificate signature; nothing here signs. buildSignedText takes a
 * snapshot through captureFields and appends each field in its stored form, so the text does not
 * depend on how the live certificate lays out its mediums. buildSignCode needs one text field and
 * reads it directly.
 */
#include "signed_text.h"

#include "corvane/base/little_endian.h"
#include "corvane/base/text.h"
#include "field_access.h"
#include "field_names.h"
#include "stored_bytes.h"
#include "stored_certificate.h"

#include <algorithm>
#include <span>

namespace corvane::services {

namespace {

void appendHex(std::u16string& text, std::span<const BYTE> bytes) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    for (BYTE byte : bytes) {
        // 0x4A becomes "a4", and the number 300, bytes 2C 01 00 00, becomes "c2100000". Swapping
        // the two lines would change every signed text.
        text.push_back(kDigits[byte & 0x0F]);
        text.push_back(kDigits[byte >> 4]);
    }
}

void appendNumber(std::u16string& text, size_t number) {
    BYTE bytes[4];
    storeDword(bytes, DWORD(number));
    appendHex(text, bytes);
}

void appendPiece(std::u16string& text, std::span<const BYTE> bytes) {
    appendNumber(text, bytes.size());
    appendHex(text, bytes);
}

bool isUnsignedField(const StoredField& field) {
    return field.name == names::kHash || field.name == names::kHashLength ||
           field.name == names::kX509Pointer;
}

// A signing policy is signed up to and including its first "~".
std::span<const BYTE> signedValue(const StoredField& field) {
    std::span<const BYTE> value = field.value;
    if (field.name != names::kSignPolicy)
        return value;
    // The search runs over stored bytes: the text "A~B" is 41 00 7E 00 42 00, and its signed part
    // is 41 00 7E, entered with a byte count of 3.
    const auto tilde = std::find(value.begin(), value.end(), BYTE('~'));
    return tilde == value.end() ? value : value.first(size_t(tilde - value.begin()) + 1);
}

} // namespace

HRESULT buildSignedText(IFields* certificate, std::u16string& text) {
    StoredCertificate stored;
    if (const HRESULT hr = captureFields(certificate, stored); FAILED(hr))
        return hr;
    text.clear();
    for (const StoredField& field : stored.fields) {
        // The name goes in before the test, so adding or removing an unsigned field changes the
        // text, while changing its value does not.
        appendPiece(text, utf16Bytes(field.name));
        if (isUnsignedField(field))
            continue;
        appendNumber(text, field.type);
        appendPiece(text, signedValue(field));
    }
    return S_OK;
}

HRESULT buildSignCode(IFields* certificate, std::vector<BYTE>& code) {
    std::u16string displayName;
    if (const HRESULT hr = readText(certificate, names::kDisplayName, displayName); FAILED(hr))
        return hr;
    if (displayName.empty())
        return E_UNEXPECTED;
    const std::string ansi = wideToAnsi(displayName);
    code.assign(ansi.begin(), ansi.end());
    code.push_back(0);
    return S_OK;
}

} // namespace corvane::services
