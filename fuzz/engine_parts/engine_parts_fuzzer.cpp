// Outside bytes as the records of a whole inkmark, each read by the real part in the way the inkmark reads
// it: the signer's private-key record, the keys part's five records (the Security object's key record,
// user data, font data, caption settings, object states), the history, the drawing, the identifiers, the
// piece signatures and the embedded font. The context's Security object holds a key set, so the enciphered
// items and the enciphered private key are deciphered too.
//
// The input is cut into those records in that order, each a 32-bit little-endian length and its bytes
// (a length past the end takes what is left). A part that reads its record must write it again, and what
// it writes must read back into a new part that writes the same bytes.
#include "corvane/base/little_endian.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/embedded_font.h"
#include "corvane/engine/keys_part.h"
#include "corvane/engine/piece_signatures.h"
#include "corvane/engine/sig_show.h"
#include "corvane/engine/sign_events.h"
#include "corvane/engine/sign_ids.h"
#include "corvane/mfc/mem_file.h"
#include "security_object.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::engine;

namespace {

using Bytes = std::vector<BYTE>;
using Records = std::vector<Bytes>;

enum Record : size_t {
    kPrivateKey,
    kKeysPart, // five records
    kHistory = kKeysPart + 5,
    kDrawing,
    kIdentifiers,
    kPieceSignatures,
    kEmbeddedFont,
    kRecordCount
};

Records cut(const uint8_t* data, size_t size) {
    Records records(kRecordCount);
    size_t at = 0;
    for (Bytes& record : records) {
        if (size - at < 4)
            break;
        const size_t length = std::min<size_t>(corvane::loadDword(data + at), size - at - 4);
        record.assign(data + at + 4, data + at + 4 + length);
        at += 4 + length;
    }
    return records;
}

// Record slots over task memory, as the storage object hands them out.
class Slots {
public:
    explicit Slots(size_t count) : slots_(count, RAW_SIGNDATA{}) {}
    explicit Slots(std::span<const Bytes> records) : Slots(records.size()) {
        for (size_t i = 0; i < records.size(); ++i) {
            const Bytes& bytes = records[i];
            slots_[i].dwSize = ULONG(bytes.size());
            slots_[i].lpData = static_cast<BYTE*>(CoTaskMemAlloc(bytes.empty() ? 1 : bytes.size()));
            if (!bytes.empty())
                std::memcpy(slots_[i].lpData, bytes.data(), bytes.size());
        }
    }
    ~Slots() {
        for (RAW_SIGNDATA& slot : slots_)
            CoTaskMemFree(slot.lpData);
    }
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;

    RAW_SIGNDATA* data() { return slots_.data(); }
    DWORD count() const { return DWORD(slots_.size()); }
    Records records() const {
        Records records;
        for (const RAW_SIGNDATA& slot : slots_)
            records.emplace_back(slot.lpData, slot.lpData + slot.dwSize);
        return records;
    }

private:
    std::vector<RAW_SIGNDATA> slots_;
};

// How each part is made, read and written. Parts with a record slot of their own go through it, those only
// ever read inside a larger record through an archive of their own.
template <class PartClass> struct SlotPath {
    using Part = PartClass;
    static constexpr size_t kRecords = 1;

    static std::unique_ptr<Part> make(CSecurityContext& context) {
        auto part = std::make_unique<Part>();
        part->SetErrorHolder(&context);
        return part;
    }
    static HRESULT serialize(Part& part, RAW_SIGNDATA* slots, DWORD* index, DWORD count, BOOL loading) {
        return part.SerializeToBlob(slots, index, count, loading);
    }
};

struct KeysPartPath : SlotPath<CSign> {
    static constexpr size_t kRecords = 5;
    static HRESULT serialize(CSign& part, RAW_SIGNDATA* slots, DWORD* index, DWORD count, BOOL loading) {
        return part.SerializeToBlobs(slots, index, count, loading);
    }
};

struct PrivateKeyPath : SlotPath<CSign> {
    static HRESULT serialize(CSign& part, RAW_SIGNDATA* slots, DWORD* index, DWORD count, BOOL loading) {
        return part.SerializeSignerKeyToBlob(slots, index, count, loading);
    }
};

template <class Path>
bool readSlots(std::unique_ptr<typename Path::Part>& part, CSecurityContext&,
               std::span<const Bytes> records) {
    Slots slots(records);
    DWORD index = 0;
    return SUCCEEDED(Path::serialize(*part, slots.data(), &index, slots.count(), TRUE));
}

template <class Path>
std::optional<Records> writeSlots(std::unique_ptr<typename Path::Part>& part, CSecurityContext&) {
    Slots slots(Path::kRecords);
    DWORD index = 0;
    if (FAILED(Path::serialize(*part, slots.data(), &index, slots.count(), FALSE)))
        return std::nullopt;
    return slots.records();
}

struct PieceSignaturesPath {
    using Part = CSignHashList;
    static std::unique_ptr<Part> make(CSecurityContext& context) { return SlotPath<Part>::make(context); }
    static void serialize(std::unique_ptr<Part>& list, CArchive& ar) { list->Serialize(ar); }
};

// The embedded font travels in object form: reading makes the object.
struct EmbeddedFontPath {
    using Part = CEmbeddedFont;
    static std::unique_ptr<Part> make(CSecurityContext&) { return std::make_unique<Part>(); }
    static void serialize(std::unique_ptr<Part>& font, CArchive& ar) {
        if (ar.IsStoring())
            ar.WriteObject(font.get());
        else
            font = ar.ReadObjectOf<Part>();
    }
};

template <class Path>
bool readArchive(std::unique_ptr<typename Path::Part>& part, CSecurityContext& context,
                 std::span<const Bytes> records) {
    context.ClearError();
    CMemFile file(records[0].data(), records[0].size());
    CArchive ar(&file, CArchive::load);
    return RunPartRecord(ar, context, [&] { Path::serialize(part, ar); }) && part;
}

template <class Path>
std::optional<Records> writeArchive(std::unique_ptr<typename Path::Part>& part, CSecurityContext& context) {
    context.ClearError();
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    if (!RunPartRecord(ar, context, [&] {
            Path::serialize(part, ar);
            ar.Close();
        }))
        return std::nullopt;
    return Records{file.Data()};
}

// Reads `part` from `records`. When it reads, what it writes must read back into a new part that writes the
// same bytes.
template <class Path, auto read, auto write>
bool readStable(CSecurityContext& context, std::unique_ptr<typename Path::Part>& part,
                std::span<const Bytes> records) {
    if (!read(part, context, records))
        return false;
    const auto written = write(part, context);
    if (!written)
        std::abort();
    auto again = Path::make(context);
    if (!read(again, context, *written) || write(again, context) != written)
        std::abort();
    return true;
}

template <class Path>
bool readSlotsStable(CSecurityContext& context, std::unique_ptr<typename Path::Part>& part,
                     std::span<const Bytes> records) {
    return readStable<Path, readSlots<Path>, writeSlots<Path>>(context, part, records);
}

template <class Path> void readNewFromSlots(CSecurityContext& context, std::span<const Bytes> records) {
    auto part = Path::make(context);
    readSlotsStable<Path>(context, part, records);
}

template <class Path> void readNewFromArchive(CSecurityContext& context, std::span<const Bytes> records) {
    auto part = Path::make(context);
    readStable<Path, readArchive<Path>, writeArchive<Path>>(context, part, records);
}

// A home of the target's own (registry, configuration and data folders), removed at exit, so the
// Security object's settings never touch the user's.
void useScratchHome() {
    static std::filesystem::path home;
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-parts-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    home = pattern;
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("CORVANE_CONFIG_DIR", (home / "config").c_str(), 1);
    setenv("CORVANE_REGISTRY", (home / "registry.db").c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    });
}

HRESULT createSecurity(IUnknown* outer, REFIID riid, void** object) {
    return createObject<services::CSecurity>(outer, riid, object, static_cast<ModuleLock*>(nullptr));
}

// The context every input is read in, and the record of the key set its Security object starts with.
struct KeyedContext {
    std::unique_ptr<CSecurityContext> context;
    RAW_SIGNDATA keys{};
    ISecurity* security = nullptr;

    KeyedContext() {
        useScratchHome();
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        IClassFactory* factory = nullptr;
        DWORD cookie = 0;
        if (FAILED(createObject<ClassFactory>(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory),
                                              createSecurity, nullptr)) ||
            FAILED(CoRegisterClassObject(CLSID_Security, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                         &cookie)))
            std::abort();
        context = std::make_unique<CSecurityContext>();
        if (!context->GetSecurity(&security) || FAILED(security->CreateData(ALL_SECURITY_DATA)) ||
            FAILED(security->GetData(ALL_SECURITY_DATA, &keys)))
            std::abort();
    }

    // The starting key set again: an input's key record replaces it.
    CSecurityContext& fresh() {
        if (FAILED(security->SetData(ALL_SECURITY_DATA, &keys)))
            std::abort();
        context->ClearError();
        return *context;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KeyedContext keyed;
    CSecurityContext& context = keyed.fresh();
    const Records records = cut(data, size);
    const std::span<const Bytes> all(records);

    // The signer's key and the keys part are one object, as in the inkmark: the key deciphers under the
    // session key that the keys part brings.
    auto sign = KeysPartPath::make(context);
    const bool keyRead = readSlotsStable<PrivateKeyPath>(context, sign, all.subspan(kPrivateKey, 1));
    if (readSlotsStable<KeysPartPath>(context, sign, all.subspan(kKeysPart, KeysPartPath::kRecords)) &&
        keyRead) {
        BYTE* key = nullptr;
        DWORD length = 0;
        if (sign->DecryptPrivateKey(&key, &length, ""))
            CoTaskMemFree(key);
    }

    readNewFromSlots<SlotPath<CSignEventList>>(context, all.subspan(kHistory, 1));
    readNewFromSlots<SlotPath<CSigShow>>(context, all.subspan(kDrawing, 1));
    readNewFromSlots<SlotPath<CSignIDList>>(context, all.subspan(kIdentifiers, 1));
    readNewFromArchive<PieceSignaturesPath>(context, all.subspan(kPieceSignatures, 1));
    readNewFromArchive<EmbeddedFontPath>(context, all.subspan(kEmbeddedFont, 1));
    return 0;
}
