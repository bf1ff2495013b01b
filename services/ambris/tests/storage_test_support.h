// Test support for the signature storage: records as plain values, the packed layout written out by
// hand, media by name, and files in the test's temp folder.
#pragma once

#include "corvane/com/propertybag.h"
#include "corvane/com/storage.h"
#include "storage_object.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::services::testing {

using Bytes = std::vector<BYTE>;

struct Record {
    Bytes bytes;
    ULONG flags = 0;
    bool operator==(const Record&) const = default;
};
using Records = std::vector<Record>;

// Three records: a short text, an empty record and 3000 patterned bytes, with distinct flags.
Records sampleRecords();
// One record of `size` bytes of a pattern.
Record patterned(size_t size, ULONG flags);

// The caller's view of records, pointing into them.
std::vector<RAW_SIGNDATA> rawView(Records& records);
// The records of a task-memory array, freed afterwards.
Records takeRecords(RAW_SIGNDATA* records, ULONG count);

// The packed record array of `records`, written out independently of the object.
Bytes packedLayout(const Records& records);
void putDword(Bytes& bytes, DWORD value);

std::filesystem::path tempPath(const std::string& name);
std::u16string widePath(const std::filesystem::path& path);
Bytes readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);
unsigned permissions(const std::filesystem::path& path);

AMBRSTGMEDIUM namedMedium(ULONG tymed, std::u16string& name);
AMBRSTGMEDIUM storageMedium(ULONG tymed, IStorage* storage);
AMBRSTGMEDIUM streamMedium(IStream* stream);
AMBRSTGMEDIUM bagMedium(IPropertyBag* bag);

// A storage kept in memory.
ComPtr<IStorage> memoryStorage();
// Writes `bytes` as stream `name` of `storage`.
void putStream(IStorage* storage, LPCOLESTR name, const Bytes& bytes);
Bytes streamBytes(IStorage* storage, LPCOLESTR name);
// The names of the elements at the root of the compound file.
std::vector<std::u16string> rootNames(const std::filesystem::path& file);

// The storage object and thin calls that turn records into values.
class StorageClient {
public:
    StorageClient();
    ISignatureStorage* operator->() const { return storage_.get(); }

    HRESULT save(AMBRSTGMEDIUM medium, Records records);
    HRESULT load(AMBRSTGMEDIUM medium, Records& records);
    HRESULT loadSingle(AMBRSTGMEDIUM medium, ULONG index, Record& record);

private:
    ModuleLock module_;
    ComPtr<ISignatureStorage> storage_;
};

} // namespace corvane::services::testing
