/*
 * Turns bytes into hex text spread over property bag values, and back. Both directions share the
 * digit order and the chunk naming, so a change to one must be made to the other. Writing builds
 * the whole text first, stores its length, then cuts it into values. Reading takes the length
 * first and works out from it alone which values to ask for and how long each must be.
 */
#include "storage_hex_bag.h"

#include <limits>
#include <new>
#include <string>

namespace corvane::services {
namespace {

constexpr char16_t kDigits[] = u"0123456789abcdef";
constexpr LPCOLESTR kLengthName = u"hexBuffLength";
constexpr LPCOLESTR kLastName = u"lastHex";

std::u16string chunkName(size_t index) {
    const std::string digits = std::to_string(index);
    return u"hex" + std::u16string(digits.begin(), digits.end());
}

// Gives -1 for anything outside the lower-case digits, so text with "A" to "F" is refused by
// readChunk.
int digitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Writes `text` as a VT_BSTR value.
HRESULT writeText(IPropertyBag* bag, LPCOLESTR name, std::u16string_view text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    if (!value.bstrVal)
        return E_OUTOFMEMORY;
    const HRESULT hr = bag->Write(name, &value);
    VariantClear(&value);
    return hr;
}

// Reads the value `name` as text of exactly `length` characters and appends its bytes to `bytes`.
HRESULT readChunk(IPropertyBag* bag, LPCOLESTR name, size_t length, std::vector<BYTE>& bytes) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    if (HRESULT hr = bag->Read(name, &value, nullptr); FAILED(hr))
        return hr;
    HRESULT hr = S_OK;
    // A value of another type counts as null text, whose SysStringLen is 0. The callers never ask
    // for length 0, so it fails the length test.
    const BSTR text = value.vt == VT_BSTR ? value.bstrVal : nullptr;
    if (SysStringLen(text) != length) {
        hr = E_UNEXPECTED;
    } else {
        for (size_t i = 0; i < length && SUCCEEDED(hr); i += 2) {
            // The first character is the low half: "c3" gives low 12 and high 3, hence 0x3C.
            const int low = digitValue(text[i]);
            const int high = digitValue(text[i + 1]);
            if (low < 0 || high < 0)
                hr = E_UNEXPECTED;
            else
                bytes.push_back(BYTE(low | high << 4));
        }
    }
    VariantClear(&value);
    return hr;
}

} // namespace

HRESULT CHexPropBag::write(IPropertyBag* bag, std::span<const BYTE> bytes) {
    // The character count goes into a signed 32-bit value, so at most 1073741823 bytes (2147483646
    // characters) are accepted.
    if (bytes.size() > size_t(std::numeric_limits<LONG>::max()) / 2)
        return E_OUTOFMEMORY;
    std::u16string text;
    try {
        // Reserving the full size here keeps the appends below from allocating again.
        text.reserve(bytes.size() * 2);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (BYTE b : bytes) {
        text += kDigits[b & 0x0F];
        text += kDigits[b >> 4];
    }
    VARIANT length;
    VariantInit(&length);
    length.vt = VT_I4;
    length.lVal = LONG(text.size());
    if (HRESULT hr = bag->Write(kLengthName, &length); FAILED(hr))
        return hr;
    // For 1500 bytes the text has 3000 characters: two full chunks take 2048 and the last value
    // holds 952.
    const size_t chunks = text.size() / kChunkLength;
    for (size_t i = 0; i < chunks; ++i) {
        const std::u16string name = chunkName(i);
        const auto chunk = std::u16string_view(text).substr(i * kChunkLength, kChunkLength);
        if (HRESULT hr = writeText(bag, name.c_str(), chunk); FAILED(hr))
            return hr;
    }
    // A rest left in the bag by an earlier write does no harm here, because the reader asks for it
    // only when the length calls for one.
    if (text.size() % kChunkLength == 0)
        return S_OK;
    return writeText(bag, kLastName, std::u16string_view(text).substr(chunks * kChunkLength));
}

HRESULT CHexPropBag::read(IPropertyBag* bag, std::vector<BYTE>& bytes) {
    VARIANT length;
    VariantInit(&length);
    length.vt = VT_I4;
    if (HRESULT hr = bag->Read(kLengthName, &length, nullptr); FAILED(hr))
        return hr;
    if (length.vt != VT_I4 || length.lVal <= 0 || length.lVal % 2 != 0) {
        VariantClear(&length);
        return E_UNEXPECTED;
    }
    // The text is gathered chunk by chunk, so a length that lies runs into a missing value long before
    // it could make a large allocation.
    const size_t characters = size_t(length.lVal);
    // The caller's vector is emptied only once the length is accepted; a later failure can leave
    // the bytes of the chunks already read.
    bytes.clear();
    try {
        const size_t chunks = characters / kChunkLength;
        for (size_t i = 0; i < chunks; ++i) {
            const std::u16string name = chunkName(i);
            if (HRESULT hr = readChunk(bag, name.c_str(), kChunkLength, bytes); FAILED(hr))
                return hr;
        }
        if (characters % kChunkLength != 0)
            return readChunk(bag, kLastName, characters % kChunkLength, bytes);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace corvane::services
