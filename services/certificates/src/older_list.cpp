/*
 * Decodes certificates archived as objects and rebuilds each one from the same kind of StoredField
 * that the current format yields. The helpers share one ByteReader and return false as soon as
 * data runs out, and the && chains stop there, so the calls must stay in the order of the archived
 * members. Texts are widened from ANSI and kept as UTF-16LE, numbers as four little-endian bytes.
 * A single failure discards the whole list.
 */
#include "older_list.h"

#include "corvane/base/little_endian.h"
#include "corvane/base/text.h"
#include "field_names.h"
#include "stored_bytes.h"

#include <string_view>

namespace corvane::services {

namespace {

constexpr WORD kBigObjectTag = 0x7FFF;
constexpr WORD kLongCount = 0xFFFF;
constexpr std::string_view kClassName = "CCertificate";

// An archived string: a byte length, or 0xFF and a WORD length, or 0xFFFF there and a DWORD length;
// then the ANSI characters.
bool readString(ByteReader& in, std::u16string& text) {
    const auto byteLength = in.byte();
    if (!byteLength)
        return false;
    ULONG length = *byteLength;
    // 0xFF and 0xFFFF are escapes, not lengths: a text of 300 bytes begins FF 2C 01, and one of
    // exactly 255 bytes needs the WORD form, FF FF 00.
    if (length == 0xFF) {
        const auto wordLength = in.word();
        if (!wordLength)
            return false;
        length = *wordLength;
        if (length == 0xFFFF) {
            const auto dwordLength = in.dword();
            if (!dwordLength)
                return false;
            length = *dwordLength;
        }
    }
    const auto raw = in.bytes(length);
    if (!raw)
        return false;
    text = ansiToWide(std::string_view(reinterpret_cast<const char*>(raw->data()), raw->size()));
    // A zero inside would cut the text once it is handed on as a terminated string, so it is
    // refused.
    return text.find(u'\0') == std::u16string::npos;
}

void addText(StoredCertificate& certificate, const WCHAR* name, const std::u16string& text) {
    certificate.fields.push_back({name, FT_WCHAR, utf16Bytes(text)});
}

void addNumber(StoredCertificate& certificate, const WCHAR* name, ULONG number) {
    StoredField field{name, FT_DWORD, {}};
    putDword(field.value, number);
    certificate.fields.push_back(std::move(field));
}

bool readTexts(ByteReader& in, StoredCertificate& certificate, std::initializer_list<const WCHAR*> names) {
    for (const WCHAR* name : names) {
        std::u16string text;
        if (!readString(in, text))
            return false;
        addText(certificate, name, text);
    }
    return true;
}

bool readNumbers(ByteReader& in, StoredCertificate& certificate, std::initializer_list<const WCHAR*> names) {
    for (const WCHAR* name : names) {
        const auto number = in.dword();
        if (!number)
            return false;
        addNumber(certificate, name, *number);
    }
    return true;
}

// A length and that many bytes, as two fields.
bool readSizedBytes(ByteReader& in, StoredCertificate& certificate, const WCHAR* lengthName,
                    const WCHAR* bytesName) {
    const auto length = in.dword();
    // A missing length also gives nullopt, so one test covers a cut-off length and a cut-off
    // buffer.
    const auto bytes = length ? in.bytes(*length) : std::nullopt;
    if (!bytes)
        return false;
    addNumber(certificate, lengthName, *length);
    certificate.fields.push_back({bytesName, FT_LPBYTE, {bytes->begin(), bytes->end()}});
    return true;
}

// The members of one archived certificate, in the order of the nineteen standard fields.
bool readMembers(ByteReader& in, StoredCertificate& certificate) {
    using namespace names;
    // Nine texts, two numbers, four texts and two sized buffers of two fields each: 9 + 2 + 4 + 4
    // = 19. The archive holds no field names, so position alone decides which field a value
    // becomes.
    return readTexts(in, certificate,
                     {kDisplayName, kEMail, kFax, kOwnerName, kOrganization, kPhone, kHomePage,
                      kCertificateId, kParentId}) &&
           readNumbers(in, certificate, {kValidFrom, kValidTo}) &&
           readTexts(in, certificate, {kX500, kAddress, kTitle, kRole}) &&
           readSizedBytes(in, certificate, kPublicKeyLength, kPublicKey) &&
           readSizedBytes(in, certificate, kHashLength, kHash);
}

// The object's tag; the first object's also names its class, which must be the certificate's.
bool readTag(ByteReader& in, bool first) {
    const auto tag = in.word();
    // The DWORD behind a big tag has to be skipped, or everything after it would be read four
    // bytes early.
    if (!tag || (*tag == kBigObjectTag && !in.skip(sizeof(ULONG))))
        return false;
    if (!first)
        return true;
    const auto schema = in.word();
    const auto nameLength = in.word();
    // The schema must be present, but its value plays no part.
    const auto name = schema && nameLength ? in.bytes(*nameLength) : std::nullopt;
    return name && std::string_view(reinterpret_cast<const char*>(name->data()), name->size()) == kClassName;
}

} // namespace

bool readOlderList(std::span<const BYTE> bytes, bool counted, std::vector<StoredCertificate>& certificates) {
    certificates.clear();
    ByteReader in(bytes);
    ULONG count = 1;
    if (counted) {
        const auto shortCount = in.word();
        if (!shortCount)
            return false;
        count = *shortCount;
        // 0xFFFF announces a DWORD count, so 65534 is the largest count the WORD can hold itself.
        if (count == kLongCount) {
            const auto longCount = in.dword();
            if (!longCount)
                return false;
            count = *longCount;
        }
    }
    for (ULONG i = 0; i < count; ++i) {
        StoredCertificate certificate;
        // This flag makes writeList add "FromOld", so the origin survives a rewrite in the current
        // format.
        certificate.fromOld = true;
        if (!readTag(in, i == 0) || !readMembers(in, certificate)) {
            certificates.clear();
            return false;
        }
        certificates.push_back(std::move(certificate));
    }
    // A count of zero skips the loop and is refused here.
    return !certificates.empty();
}

} // namespace corvane::services
