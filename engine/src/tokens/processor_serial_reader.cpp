// The processor serial number through "clientid.dll" in the program folder.
#include "context/task_secret.h"
#include "corvane/base/module.h"
#include "corvane/devices/clientid.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/token_readers.h"

#include <memory>

using namespace corvane::engine;
using namespace corvane::devices;

namespace {

struct FreeModule {
    void operator()(HINSTANCE__* module) const { FreeLibrary(module); }
};

// The folder the library is loaded from, with its trailing separator; empty when it cannot be told.
CString LibraryFolder() {
    const std::string& folder = CurrentTokenSources().processorSerialFolder;
    if (!folder.empty())
        return CString(folder.c_str());
    CString program;
    GetProgramDirectory(&program);
    return program;
}

// The reason a read that did not succeed gives.
int ReasonOf(int result, BOOL adding) {
    switch (result) {
    case kClientIdWrongKey:
        return int(ids::kPsnFailed);
    case kClientIdNoSerial:
        return int(adding ? ids::kPsnNeedsProcessor : ids::kPsnFailed);
    case kClientIdSerialOff:
        return int(adding ? ids::kPsnTurnedOffWhileAdding : ids::kPsnTurnedOff);
    default:
        return 0;
    }
}

} // namespace

BOOL GetProcessorSerialNumber(BYTE** value, int* length, int* reasonId, BOOL adding) {
    int unused = 0;
    int& reason = reasonId ? *reasonId : unused;
    reason = 0;
    // Only the program folder is looked in: a library of that name elsewhere on the search path is not
    // the one installed with the suite.
    const CString folder = LibraryFolder();
    std::unique_ptr<HINSTANCE__, FreeModule> library(
        folder.IsEmpty() ? nullptr : LoadLibraryA(folder + kClientIdLibrary));
    if (!library) {
        reason = int(ids::kPsnStep1);
        return FALSE;
    }
    const auto getClientId =
        reinterpret_cast<GetClientIdProc>(GetProcAddress(library.get(), kClientIdExport));
    if (!getClientId) {
        reason = int(ids::kPsnStep2);
        return FALSE;
    }
    const int size = getClientId(kClientIdQuerySize);
    TaskSecret serial;
    if (size >= 1)
        serial.bytes = static_cast<BYTE*>(CoTaskMemAlloc(size_t(size)));
    if (!serial.bytes || !value || !length) {
        reason = int(ids::kPsnFailed);
        return FALSE;
    }
    serial.length = ULONG(size);
    CString key;
    if (!GetPsnAccessKey(&key) || key.IsEmpty())
        key = kPsnAccessKeyDefault;
    const int result = getClientId(kClientIdReadSerial, LPCSTR(key), key.GetLength(), serial.bytes);
    library.reset();
    if (result <= 0) {
        reason = ReasonOf(result, adding);
        return FALSE;
    }
    *length = size;
    *value = serial.Release();
    return TRUE;
}
