/*
 * Turns X.509 distinguished names into wide text, either one attribute's value or the whole name.
 * Both paths read a value through valueText, which falls back to hexadecimal when the value has no
 * faithful text form. Only the whole-name form adds quotes, since there the separators could be
 * confused with characters inside a value.
 */
#include "cert_names.h"

#include "corvane/base/text.h"

#include <memory>
#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <string_view>

namespace corvane::crypto {

namespace {

std::u16string valueText(const X509_NAME_ENTRY* entry) {
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    // A negative length means the value is of a type OpenSSL cannot convert to UTF-8; it then goes
    // straight to the hexadecimal form and nothing was allocated.
    if (length >= 0) {
        const std::string_view bytes(reinterpret_cast<const char*>(utf8), size_t(length));
        // A value holding a NUL would read as the text before it wherever a text ends at its first NUL.
        std::optional<std::u16string> text;
        if (bytes.find('\0') == std::string_view::npos)
            text = utf8ToWide(bytes);
        OPENSSL_free(utf8);
        if (text)
            return *text;
    }
    // Writes the content bytes without their tag and length, high half first: 41 00 42 becomes
    // #410042.
    static const char digits[] = "0123456789ABCDEF";
    std::u16string text = u"#";
    const unsigned char* bytes = ASN1_STRING_get0_data(value);
    for (int i = 0; i < ASN1_STRING_length(value); ++i) {
        text += char16_t(digits[bytes[i] >> 4]);
        text += char16_t(digits[bytes[i] & 15]);
    }
    return text;
}

// Quotes are needed where a reader could not tell where the value begins or ends: when it is
// empty, has a space at either end, or holds a separator, quote or line break.
bool needsQuotes(std::u16string_view value) {
    if (value.empty() || value.front() == u' ' || value.back() == u' ')
        return true;
    return value.find_first_of(u",+=\"<>#;\n\r") != std::u16string_view::npos;
}

// Inner quotes are doubled: a"b becomes "a""b", and an empty value becomes "".
std::u16string quoted(std::u16string_view value) {
    if (!needsQuotes(value))
        return std::u16string(value);
    std::u16string out = u"\"";
    for (char16_t c : value) {
        out += c;
        if (c == u'"')
            out += c;
    }
    return out + u"\"";
}

} // namespace

std::optional<std::u16string> nameAttribute(const X509_NAME* name, const char* oid) {
    // The 1 makes OBJ_txt2obj accept dotted numbers only, so a name such as CN gives no object and
    // therefore no value.
    std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> object(OBJ_txt2obj(oid, 1), ASN1_OBJECT_free);
    if (!name || !object)
        return std::nullopt;
    const int index = X509_NAME_get_index_by_OBJ(name, object.get(), -1);
    if (index < 0)
        return std::nullopt;
    return valueText(X509_NAME_get_entry(name, index));
}

std::u16string simpleNameString(const X509_NAME* name) {
    std::u16string text;
    int previousSet = -1;
    for (int i = 0; name && i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        // Entries of one relative name share a set number. Values US, Ann and 7 with sets 0, 1 and
        // 1 read as US, Ann + 7.
        const int set = X509_NAME_ENTRY_set(entry);
        if (i > 0)
            text += set == previousSet ? u" + " : u", ";
        previousSet = set;
        text += quoted(valueText(entry));
    }
    return text;
}

} // namespace corvane::crypto
