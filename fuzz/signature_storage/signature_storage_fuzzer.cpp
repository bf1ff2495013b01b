// The signature storage's loads over outside bytes: the input is a flat file, a one-record file, a
// caller's stream, the "AmbrelStream" and the "Contents" of a caller's storage, a compound or inkmark file
// image, and the hex text of a property bag (once with its true length, once with a length taken from the
// input's first four bytes). Every load either fails or hands out records that are then freed.
#include "corvane/base/little_endian.h"
#include "corvane/com/propertybag.h"
#include "corvane/com/storage.h"
#include "storage_object.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvane;
using namespace corvane::services;

namespace {

using Bytes = std::vector<BYTE>;

// The process id keeps fuzzers running side by side off each other's file. Within one process the
// path stays the same, so each input reuses it. An empty TMPDIR counts as unset.
std::string scratchPath() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/signature-storage-fuzz-" + std::to_string(::getpid());
}

// Each char becomes one UTF-16 unit with no decoding, so only ASCII text comes through as the same
// text.
std::u16string wide(const std::string& text) {
    return {text.begin(), text.end()};
}

// The caller owns both levels of a successful load: each record's data and the array holding the
// records. The data goes first, since its pointers live in the array. A null array skips the loop,
// whatever the count says.
void freeRecords(RAW_SIGNDATA* records, ULONG count) {
    for (ULONG i = 0; records && i < count; ++i)
        CoTaskMemFree(records[i].lpData);
    CoTaskMemFree(records);
}

// The medium is a copy, but the name, stream, storage or bag it points to still belongs to the
// caller and must outlive this call. After a failed load the outputs are not looked at.
void loadAll(ISignatureStorage* storage, AMBRSTGMEDIUM medium) {
    RAW_SIGNDATA* records = nullptr;
    ULONG count = 0;
    if (SUCCEEDED(storage->LoadData(&medium, &records, &count)))
        freeRecords(records, count);
}

void loadSingles(ISignatureStorage* storage, AMBRSTGMEDIUM medium) {
    // The first two records, one further on, and the largest ULONG, for which a bound check
    // written as index + 1 would wrap to 0.
    for (ULONG index : {0u, 1u, 8u, 0xFFFFFFFFu}) {
        RAW_SIGNDATA* record = nullptr;
        // A single record is an allocation of its own, so it is freed as an array of one.
        if (SUCCEEDED(storage->LoadDataSingle(&medium, &record, index)))
            freeRecords(record, 1);
    }
}

// The medium points into the caller's string instead of copying it. Taking a non-const reference
// keeps a temporary from being passed, whose text would be gone before the load.
AMBRSTGMEDIUM named(ULONG tymed, std::u16string& name) {
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = tymed;
    medium.lpszFileName = name.data();
    return medium;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before a load opens the file. Truncating drops the tail of a longer earlier input.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void putStream(IStorage* storage, LPCOLESTR name, const Bytes& bytes) {
    // The stream is released on return. It is opened for exclusive use, so a load could not open
    // it while this reference was still held.
    ComPtr<IStream> stream;
    if (SUCCEEDED(storage->CreateStream(name, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                        stream.put())))
        stream->Write(bytes.data(), ULONG(bytes.size()), nullptr);
}

void fileMedia(ISignatureStorage* storage, const Bytes& bytes) {
    const std::string path = scratchPath();
    writeFile(path, bytes);
    std::u16string name = wide(path);
    // One file is offered as every file medium in turn, so each loader also meets images meant for
    // the others.
    for (ULONG tymed : {AMBR_TYMED_FLATFILE, AMBR_TYMED_RAWFILE, AMBR_TYMED_COMPFILE, AMBR_TYMED_DMKFILE})
        loadAll(storage, named(tymed, name));
    for (ULONG tymed : {AMBR_TYMED_FLATFILE, AMBR_TYMED_DMKFILE})
        loadSingles(storage, named(tymed, name));
    ::unlink(path.c_str());
}

void streamMedia(ISignatureStorage* storage, const Bytes& bytes) {
    ComPtr<IStream> stream;
    // With no memory handed in and TRUE for the flag, the stream allocates its own block and frees
    // it at the last release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())))
        return;
    stream->Write(bytes.data(), ULONG(bytes.size()), nullptr);
    LARGE_INTEGER start{};
    // Writing leaves the position at the end; a load reading from there would find no bytes.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = AMBR_TYMED_ISTREAM;
    medium.pstm = stream.get();
    loadAll(storage, medium);
}

void storageMedia(ISignatureStorage* storage, const Bytes& bytes) {
    // A new storage is built for each name, so it holds one stream only, and both storage media
    // are tried on it.
    for (LPCOLESTR streamName : {u"AmbrelStream", u"Contents"}) {
        ComPtr<ILockBytes> lockBytes;
        ComPtr<IStorage> caller;
        if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, lockBytes.put())) ||
            FAILED(StgCreateDocfileOnILockBytes(
                lockBytes.get(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, caller.put())))
            return;
        putStream(caller.get(), streamName, bytes);
        for (ULONG tymed : {AMBR_TYMED_ISTORAGE, AMBR_TYMED_ISTORAGE_EMBEDDED}) {
            AMBRSTGMEDIUM medium{};
            medium.ambr_tymed = tymed;
            medium.pstg = caller.get();
            loadAll(storage, medium);
        }
    }
}

// SysAllocStringLen copies the text by its length, so an empty text works too. The variant owns
// that copy, and VariantClear frees it after the write.
void writeBagValue(IPropertyBag* bag, const std::u16string& name, const std::u16string& text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    bag->Write(name.c_str(), &value);
    VariantClear(&value);
}

// Lays the input out as hex digits in pieces of 1024 named "hex0", "hex1" and so on, with the rest
// in "lastHex". For example, 600 bytes give 1200 digits: 1024 in "hex0" and 176 in "lastHex".
void bagMedium(ISignatureStorage* storage, const Bytes& bytes, bool lengthFromInput) {
    ComPtr<IPropertyBag> bag;
    if (FAILED(createMemoryPropertyBag(bag.put())))
        return;
    size_t start = 0;
    std::u16string hex;
    VARIANT length;
    VariantInit(&length);
    length.vt = VT_I4;
    if (lengthFromInput && bytes.size() >= 4) {
        // The length can be any 32-bit value, negative ones included: FF FF FF FF gives -1. These
        // four bytes are then left out of the hex text, so length and text vary independently.
        length.lVal = LONG(corvane::loadDword(bytes.data()));
        start = 4;
    }
    for (size_t i = start; i < bytes.size(); ++i) {
        // The low half of each byte comes first: 0x1A is written as "a1", not "1a".
        hex += u"0123456789abcdef"[bytes[i] & 15];
        hex += u"0123456789abcdef"[bytes[i] >> 4];
    }
    // The true length counts hex digits, not bytes, so it is known only once the text is built.
    if (!lengthFromInput)
        length.lVal = LONG(hex.size());
    bag->Write(u"hexBuffLength", &length);
    for (size_t i = 0; i < hex.size() / 1024; ++i) {
        const std::string digits = "hex" + std::to_string(i);
        writeBagValue(bag.get(), wide(digits), hex.substr(i * 1024, 1024));
    }
    // Written even when nothing is left over: 512 bytes fill "hex0" exactly, and substr at the
    // very end gives an empty text.
    writeBagValue(bag.get(), u"lastHex", hex.substr(hex.size() / 1024 * 1024));
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = AMBR_TYMED_PROPBAG;
    medium.pPropBag = bag.get();
    loadAll(storage, medium);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the module outlives the storage object made anew for each input.
    static ModuleLock module;
    ComPtr<ISignatureStorage> storage;
    if (FAILED(makeObject<ISignatureStorage, CSignatureStorage>(storage, &module)))
        return 0;
    const Bytes bytes(data, data + size);
    fileMedia(storage.get(), bytes);
    streamMedia(storage.get(), bytes);
    storageMedia(storage.get(), bytes);
    bagMedium(storage.get(), bytes, false);
    bagMedium(storage.get(), bytes, true);
    return 0;
}
