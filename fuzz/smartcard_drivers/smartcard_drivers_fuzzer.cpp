// Feeds arbitrary driver answers to the readers that drive a maker's library. The input is a sequence of
// answers, each queued for one driver function: a function index, a result byte (0 unless its top bit is
// set), a reported length byte (0: the bytes written; FF: -1; else one less than it), a value byte (a
// handle, a protocol, a count), a byte count and that many bytes. Each reader then runs every operation,
// and a card class reads a serial number through it; response buffers are exactly as large as offered.
#include "corvane/base/module.h"
#include "corvane/smartcard/card_multiflex.h"
#include "corvane/smartcard/factory.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"
#include "corvane/vcard/driver_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using corvane::vcard::Bytes;
using corvane::vcard::DriverAnswer;
using corvane::vcard::DriverScript;

struct DriverFunction {
    const char* library;
    const char* name;
};

constexpr DriverFunction kFunctions[] = {
    {"Ctnt4scr.dll", "CT_init"},
    {"Ctnt4scr.dll", "CT_close"},
    {"Ctnt4scr.dll", "CT_data"},
    {"ase32.dll", "ASEReaderOpenByPort"},
    {"ase32.dll", "ASEReaderClose"},
    {"ase32.dll", "ASEGetCardStatus"},
    {"ase32.dll", "ASECardPowerOn"},
    {"ase32.dll", "ASECardPowerOff"},
    {"ase32.dll", "ASET0CardRead"},
    {"ase32.dll", "ASET0CardWrite"},
    {"ase32.dll", "ASET1CardTransact"},
    {"ase32.dll", "ASEGetTimeout"},
    {"ase32.dll", "ASESetTimeout"},
    {"SmtCom32.dll", "IFD_Get_Capabilities"},
    {"SmtCom32.dll", "IFD_Set_Capabilities"},
    {"SmtCom32.dll", "IFD_Power_ICC"},
    {"SmtCom32.dll", "IFD_Transmit"},
    {"sdos32imp.dll", "SOSr_card_reset"},
    {"sdos32imp.dll", "SOSr_card_t0_init"},
    {"sdos32imp.dll", "SOSr_card_t0_message"},
    {"sdos32imp.dll", "SOSr_set_stop_timeout"},
    {"sdos32imp.dll", "SOS_set_card_parameters"},
};

constexpr const char* kLibraries[] = {"Ctnt4scr.dll", "ase32.dll", "SmtCom32.dll", "sdos32imp.dll"};
constexpr long kReaders[] = {SC_READER_SWAPSMART_UNIT0, SC_READER_ASE, SC_READER_SMARTPORT, SC_READER_SMARTY};

// The fake drivers, loaded once; the registry the SmartPort reader may look into lives in a folder of this
// run's own, removed at exit.
struct Drivers {
    Drivers() {
        setenv("CORVANE_LIBRARY_PATH", FAKE_DRIVERS_DIR, 1);
        std::string folder = (std::filesystem::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
        if (mkdtemp(folder.data())) {
            registry = folder;
            setenv("CORVANE_REGISTRY", (folder + "/registry.db").c_str(), 1);
        }
        for (size_t i = 0; i < std::size(kLibraries); ++i) {
            modules[i] = LoadLibraryA(kLibraries[i]);
            const auto reach = reinterpret_cast<corvane::vcard::FakeDriverScriptExport>(
                modules[i] ? GetProcAddress(modules[i], "FakeDriverScript") : nullptr);
            if (!reach)
                std::abort();
            scripts[i] = reach();
        }
    }
    ~Drivers() {
        std::error_code ignored;
        if (!registry.empty())
            std::filesystem::remove_all(registry, ignored);
    }

    DriverScript& Of(const char* library) {
        for (size_t i = 0; i < std::size(kLibraries); ++i) {
            if (std::string(kLibraries[i]) == library)
                return *scripts[i];
        }
        std::abort();
    }

    HMODULE modules[std::size(kLibraries)] = {};
    DriverScript* scripts[std::size(kLibraries)] = {};
    std::string registry;
};

Drivers& TheDrivers() {
    static Drivers drivers;
    return drivers;
}

void Queue(Drivers& drivers, const uint8_t* data, size_t size) {
    while (size >= 5) {
        const DriverFunction& function = kFunctions[data[0] % std::size(kFunctions)];
        DriverAnswer answer;
        answer.result = data[1] & 0x80 ? static_cast<int8_t>(data[1]) : 0;
        if (data[2] == 0xFF)
            answer.length = -1;
        else if (data[2] != 0)
            answer.length = data[2] - 1;
        answer.values = {data[3] & 0x03, data[3] >> 2};
        const size_t count = std::min<size_t>(data[4], size - 5);
        answer.bytes.assign(data + 5, data + 5 + count);
        drivers.Of(function.library).Answer(function.name, std::move(answer));
        data += 5 + count;
        size -= 5 + count;
    }
}

void Send(CSmartcardTerminalAPI& reader, Bytes command, unsigned short room) {
    Bytes response(room);
    unsigned char dad = 0;
    unsigned char sad = 2;
    unsigned short length = room;
    reader.Data(&dad, &sad, static_cast<unsigned short>(command.size()), command.data(), &length,
                response.data());
}

void Exercise(long id) {
    CSmartcardTerminalAPI* reader = CreateSmartcardTerminal(id, 1);
    reader->Init(1);
    reader->IsCardInserted();
    reader->IdentifyCard();
    Send(*reader, {0xC0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00}, 2);
    Send(*reader, {0xC0, 0xB0, 0x00, 0x00, 0x08}, 10);
    Send(*reader, {0xC0, 0xC0, 0x00}, 258);
    reader->SetNextLong();
    Send(*reader, {0xF0, 0xE4, 0x00, 0x00, 0x02, 0xA0, 0x00}, 2);
    {
        CSCTMultiflex card(reader);
        char serial[64];
        card.GetSerial(serial, sizeof serial);
    }
    reader->Close();
    DeleteSmartcardTerminal(reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Drivers& drivers = TheDrivers();
    for (DriverScript* script : drivers.scripts)
        script->Clear();
    Queue(drivers, data, size);
    for (const long id : kReaders)
        Exercise(id);
    return 0;
}
