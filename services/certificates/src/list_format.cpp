/*
 * Turns certificates into list bytes and back. Writing appends each entry straight to the output
 * and fills in its length once the fields are behind it. Reading uses nested ByteReaders: the list
 * reader cuts out one entry by its length, and the records are taken from that slice, so a wrong
 * record length cannot reach into the next certificate. Bytes without the signature go to
 * readOlderList instead. A malformed current list keeps the certificates read before the error,
 * while a refused older list yields none.
 */
#include "list_format.h"

#include "corvane/base/little_endian.h"
#include "older_list.h"
#include "stored_bytes.h"

#include <limits>
#include <string_view>

namespace corvane::services {

namespace {

constexpr std::string_view kSignature = "TABAK";
constexpr std::string_view kFromOldMarker = "FromOld";
constexpr size_t kEntryHeader = 8;
// Four numbers of 4 bytes: record length, name length, type and value length. A field "Fax" with
// the text "AB" gives 16 + 6 + 4 = 26.
constexpr size_t kRecordHeader = 16;

constexpr size_t kLimit = std::numeric_limits<ULONG>::max();

// One certificate's entry without its marker.
HRESULT writeEntry(const StoredCertificate& certificate, std::vector<BYTE>& bytes) {
    const size_t start = bytes.size();
    // Holds the place of the entry length, which is stored at the end. The place is kept as an
    // offset because the vector may reallocate while fields are appended.
    putDword(bytes, 0);
    putDword(bytes, DWORD(certificate.fields.size()));
    for (const StoredField& field : certificate.fields) {
        const size_t nameBytes = field.name.size() * 2;
        const size_t recordLength = kRecordHeader + nameBytes + field.value.size();
        if (nameBytes > kLimit || field.value.size() > kLimit || recordLength > kLimit)
            return E_OUTOFMEMORY;
        putDword(bytes, DWORD(recordLength));
        putDword(bytes, DWORD(nameBytes));
        appendUtf16(bytes, field.name);
        putDword(bytes, field.type);
        putDword(bytes, DWORD(field.value.size()));
        bytes.insert(bytes.end(), field.value.begin(), field.value.end());
    }
    const size_t entryLength = bytes.size() - start;
    if (entryLength > kLimit)
        return E_OUTOFMEMORY;
    storeDword(bytes.data() + start, DWORD(entryLength));
    return S_OK;
}

// One field record, which must end exactly where its length says and stay inside its entry.
HRESULT readRecord(ByteReader& entry, StoredField& field) {
    const auto recordLength = entry.dword();
    const auto nameLength = entry.dword();
    if (!recordLength || !nameLength || *recordLength == 0 || *nameLength == 0 || *nameLength % 2 != 0)
        return E_UNEXPECTED;
    const auto name = entry.bytes(*nameLength);
    const auto type = entry.dword();
    const auto valueLength = entry.dword();
    if (!name || !type || !valueLength)
        return E_UNEXPECTED;
    const auto value = entry.bytes(*valueLength);
    // The record length does not steer the reading; it is compared with the sum of the parts that
    // were read.
    if (!value || size_t(*recordLength) != kRecordHeader + *nameLength + *valueLength)
        return E_UNEXPECTED;
    field.name = utf16Text(*name);
    // Names are passed on as zero-terminated strings, so one with a zero inside would turn into a
    // shorter name.
    if (field.name.find(u'\0') != std::u16string::npos)
        return E_UNEXPECTED;
    field.type = FIELD_TYPE(*type);
    if (const HRESULT hr = checkStoredValue(field.type, *value); FAILED(hr))
        return hr;
    field.value.assign(value->begin(), value->end());
    clearProcessHandles(field);
    return S_OK;
}

HRESULT readEntry(ByteReader& list, StoredCertificate& certificate) {
    const auto entryLength = list.dword();
    if (!entryLength || *entryLength < kEntryHeader)
        return E_UNEXPECTED;
    // The entry length counts its own 4 bytes, which are already read: an entry of 50 leaves 46.
    const auto rest = list.bytes(*entryLength - sizeof(ULONG));
    if (!rest)
        return E_UNEXPECTED;
    ByteReader entry(*rest);
    const auto fieldCount = entry.dword();
    if (!fieldCount || *fieldCount == 0)
        return E_UNEXPECTED;
    for (ULONG i = 0; i < *fieldCount; ++i) {
        StoredField field;
        if (const HRESULT hr = readRecord(entry, field); FAILED(hr))
            return hr;
        certificate.fields.push_back(std::move(field));
    }
    // Bytes left over mean that the field count and the entry length disagree.
    if (entry.left() != 0)
        return E_UNEXPECTED;
    // The marker lies after the entry and outside its length, so it is looked for in list, not in
    // entry.
    certificate.fromOld = list.skipIfNext(kFromOldMarker);
    return S_OK;
}

ListReading readCurrent(std::span<const BYTE> bytes) {
    ListReading reading;
    ByteReader list(bytes);
    list.skip(kSignature.size());
    const auto count = list.dword();
    if (!count || *count == 0) {
        reading.result = E_UNEXPECTED;
        return reading;
    }
    for (ULONG i = 0; i < *count; ++i) {
        StoredCertificate certificate;
        if (const HRESULT hr = readEntry(list, certificate); FAILED(hr)) {
            reading.result = hr;
            break;
        }
        reading.certificates.push_back(std::move(certificate));
    }
    return reading;
}

} // namespace

HRESULT writeList(std::span<const StoredCertificate> certificates, std::vector<BYTE>& bytes) {
    bytes.assign(kSignature.begin(), kSignature.end());
    putDword(bytes, DWORD(certificates.size()));
    for (const StoredCertificate& certificate : certificates) {
        if (const HRESULT hr = writeEntry(certificate, bytes); FAILED(hr))
            return hr;
        if (certificate.fromOld)
            bytes.insert(bytes.end(), kFromOldMarker.begin(), kFromOldMarker.end());
    }
    // Each entry can fit on its own while the whole does not, so the total is tested too.
    return bytes.size() > kLimit ? E_OUTOFMEMORY : S_OK;
}

ListReading readList(std::span<const BYTE> bytes, OlderForm olderForm) {
    if (ByteReader(bytes).skipIfNext(kSignature))
        return readCurrent(bytes);
    ListReading reading;
    if (!readOlderList(bytes, olderForm == OlderForm::List, reading.certificates))
        reading.result = E_FAIL;
    return reading;
}

} // namespace corvane::services
