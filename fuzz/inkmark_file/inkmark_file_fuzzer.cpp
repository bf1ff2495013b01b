// An inkmark file from outside through everything that reads one. The bytes are the file itself when they
// are a compound file, else the packed record array of its one stream "AmbrelStream". The inkmark object
// opens the file (trial load, records, the key dropped) and reads its key and tokens again as at log-in, then
// saves what it opened. The file's records, as the storage object loads them, are then read as an embedded
// state from their first record, as the shared parts from the second, and each by every signature data
// record reader; what any of them reads is written again.
#include "certificate_object.h"
#include "corvane/com/object.h"
#include "corvane/com/runtime.h"
#include "corvane/com/storage.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/service_objects.h"
#include "corvane/ui/modal_runner.h"
#include "corvane/ui/window_constants.h"
#include "enum_certificate_object.h"
#include "fields_object.h"
#include "security_object.h"
#include "signature_records.h"
#include "storage_object.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace corvane;

namespace {

constexpr BYTE kCompoundFileSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The trial load's message, and anything else modal, is answered at once.
class QuietRunner : public ui::ModalRunner {
public:
    INT_PTR RunDialog(CDialog&) override { return IDCANCEL; }
    int ShowMessageBox(const ui::MessageBoxRequest&) override { return IDOK; }
    bool ChooseFile(ui::FileRequest&) override { return false; }
    bool ChooseFont(ui::FontRequest&) override { return false; }
    bool ChooseColor(ui::ColorRequest&) override { return false; }
};

template <class T> HRESULT Create(IUnknown* outer, REFIID riid, void** object) {
    return createObject<T>(outer, riid, object, static_cast<ModuleLock*>(nullptr));
}

void Offer(REFCLSID clsid, HRESULT (*create)(IUnknown*, REFIID, void**)) {
    IClassFactory* factory = nullptr;
    DWORD cookie = 0;
    if (FAILED(createObject<ClassFactory>(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory),
                                          create, nullptr)) ||
        FAILED(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
        std::abort();
}

// A home of the target's own, removed at exit; the servers' classes offered in-process.
struct Setup {
    std::filesystem::path home;
    std::string file;
    std::string copy;
    QuietRunner runner;
    ISecurity* security = nullptr; // keyed, for the records read on their own

    Setup() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-fuzz-inkmark-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        home = pattern;
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("CORVANE_CONFIG_DIR", (home / "config").c_str(), 1);
        setenv("CORVANE_REGISTRY", (home / "registry.db").c_str(), 1);
        file = (home / "fuzz.dmk").string();
        copy = (home / "saved.dmk").string();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        Offer(CLSID_SignatureStorage, Create<services::CSignatureStorage>);
        Offer(CLSID_Security, Create<services::CSecurity>);
        Offer(CLSID_EnumCertificate, Create<services::CEnumCertificate>);
        Offer(CLSID_Certificate, Create<services::CCertificate>);
        Offer(CLSID_Fields, Create<services::CFields>);
        ui::SetModalRunner(&runner);
        if (FAILED(CreateSecurityObject(&security)) || FAILED(security->CreateData(ALL_SECURITY_DATA)))
            std::abort();
        static const std::filesystem::path removed = home;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
    }
};

void WriteInkmarkFile(const std::string& path, const uint8_t* data, size_t size) {
    std::filesystem::remove(path);
    if (size >= sizeof kCompoundFileSignature &&
        std::memcmp(data, kCompoundFileSignature, sizeof kCompoundFileSignature) == 0) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
        return;
    }
    const std::u16string name(path.begin(), path.end());
    ComPtr<IStorage> storage;
    ComPtr<IStream> stream;
    if (FAILED(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                storage.put())) ||
        FAILED(storage->CreateStream(u"AmbrelStream", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                     0, stream.put())))
        return;
    stream->Write(data, ULONG(size), nullptr);
    stream.reset();
    storage->Commit(0);
}

// The records of the file as the storage object loads them, freed with the holder.
struct LoadedRecords {
    RAW_SIGNDATA* records = nullptr;
    ULONG count = 0;
    explicit LoadedRecords(const std::string& path) {
        ISignatureStorage* storage = nullptr;
        if (FAILED(GetSignatureStorage(&storage)))
            return;
        std::u16string name(path.begin(), path.end());
        AMBRSTGMEDIUM medium{};
        medium.ambr_tymed = AMBR_TYMED_DMKFILE;
        medium.lpszFileName = name.data();
        if (FAILED(storage->LoadData(&medium, &records, &count)))
            records = nullptr, count = 0;
        ReleaseSignatureStorage();
    }
    ~LoadedRecords() {
        for (ULONG i = 0; records && i < count; ++i)
            CoTaskMemFree(records[i].lpData);
        CoTaskMemFree(records);
    }
};

void FreeSlots(std::vector<RAW_SIGNDATA>& slots) {
    for (RAW_SIGNDATA& slot : slots)
        CoTaskMemFree(slot.lpData);
}

// Reads the record with a signature data reader; what it read is written again.
template <class Part> void ReadRecord(const RAW_SIGNDATA& record, ISecurity* security) {
    Part part;
    RAW_SIGNDATA written{};
    if constexpr (requires { part.LoadFromRecord(&record, security); }) {
        if (SUCCEEDED(part.LoadFromRecord(&record, security)))
            part.SaveToRecord(&written, security);
    } else if (SUCCEEDED(part.LoadFromRecord(&record))) {
        part.SaveToRecord(&written);
    }
    CoTaskMemFree(written.lpData);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    WriteInkmarkFile(setup.file, data, size);
    {
        CCryptData ink;
        if (ink.Open(setup.file.c_str(), TRUE, nullptr)) {
            ink.LoadPrivateKey(ink.GetKeyLocation());
            ink.SaveToFile(setup.copy.c_str());
        }
    }

    LoadedRecords loaded(setup.file);
    if (!loaded.records)
        return 0;
    {
        CCryptData state;
        DWORD index = 0;
        if (SUCCEEDED(state.SerializeToBlobs(loaded.records, &index, loaded.count, TRUE))) {
            std::vector<RAW_SIGNDATA> slots(loaded.count, RAW_SIGNDATA{});
            index = 0;
            state.SerializeToBlobs(slots.data(), &index, DWORD(slots.size()), FALSE);
            FreeSlots(slots);
        }
    }
    {
        CCryptData parts;
        DWORD index = 1;
        parts.SerializeParts(loaded.records, &index, loaded.count, TRUE);
    }
    for (ULONG i = 0; i < loaded.count; ++i) {
        const RAW_SIGNDATA& record = loaded.records[i];
        ReadRecord<services::CCryptData>(record, setup.security);
        ReadRecord<services::CUserData>(record, setup.security);
        ReadRecord<services::CFontData>(record, setup.security);
        ReadRecord<services::CWatermark>(record, setup.security);
        ReadRecord<services::CObjectState>(record, setup.security);
        ReadRecord<services::CSignEventList>(record, setup.security);
    }
    return 0;
}
