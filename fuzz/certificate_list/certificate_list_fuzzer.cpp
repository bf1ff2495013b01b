// Certificate lists from outside (an inkmark's certificate records, a registry value): read in the
// current and the older form, and loaded into a list object. Whatever reads must write back to bytes that
// read the same again; anything else must be refused, never crash.
#include "corvane/com/runtime.h"
#include "enum_certificate_object.h"
#include "fields_object.h"
#include "list_format.h"

#include <cstdint>
#include <cstdlib>

using namespace corvane;
using namespace corvane::services;

namespace {

HRESULT createFields(IUnknown* outer, REFIID riid, void** object) {
    return createObject<CFields>(outer, riid, object, static_cast<ModuleLock*>(nullptr));
}

// Certificates find their inner field lists in this process; the built-in masters are used.
bool prepare() {
    unsetenv("CORVANE_MASTERS");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IClassFactory* factory = nullptr;
    DWORD cookie = 0;
    return SUCCEEDED(createObject<ClassFactory>(nullptr, IID_IClassFactory,
                                                reinterpret_cast<void**>(&factory), createFields, nullptr)) &&
           SUCCEEDED(CoRegisterClassObject(CLSID_Fields, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                           &cookie));
}

void readBack(std::span<const BYTE> bytes, OlderForm form) {
    const ListReading reading = readList(bytes, form);
    std::vector<BYTE> written, again;
    if (reading.certificates.empty() || FAILED(writeList(reading.certificates, written)))
        return;
    const ListReading second = readList(written, OlderForm::List);
    if (FAILED(second.result) || FAILED(writeList(second.certificates, again)) || again != written)
        std::abort();
}

std::vector<BYTE> listData(IEnumCertificate* list) {
    RAW_SIGNDATA* record = nullptr;
    if (FAILED(list->GetData(&record, nullptr)))
        return {};
    std::vector<BYTE> bytes(record->lpData, record->lpData + record->dwSize);
    CoTaskMemFree(record->lpData);
    CoTaskMemFree(record);
    return bytes;
}

ComPtr<IEnumCertificate> newList() {
    ComPtr<IEnumCertificate> list;
    if (FAILED(makeObject<IEnumCertificate, CEnumCertificate>(list, nullptr)))
        std::abort();
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepare();
    if (!ready)
        std::abort();
    const std::span<const BYTE> bytes(data, size);
    readBack(bytes, OlderForm::List);
    readBack(bytes, OlderForm::SingleObject);

    ComPtr<IEnumCertificate> list = newList();
    RAW_SIGNDATA record{ULONG(size), const_cast<BYTE*>(data), 1};
    list->SetData(&record);
    std::vector<BYTE> written = listData(list.get());
    if (written.empty())
        return 0;
    // An X509 list may fail to get its contexts back (its bytes name none, or too few certificates); what
    // it stores must still be what it read.
    ComPtr<IEnumCertificate> copy = newList();
    RAW_SIGNDATA again{ULONG(written.size()), written.data(), 1};
    copy->SetData(&again);
    if (listData(copy.get()) != written)
        std::abort();
    return 0;
}
