// Reads arbitrary bytes as a token list record; what loads is shown as event texts, checked against a
// computer whose tokens are fixed bytes, and written again.
#include "corvane/com/memory.h"
#include "corvane/engine/token_list.h"
#include "corvane/engine/token_readers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Every token of this computer is the same four bytes.
template <class Length> BOOL FixedToken(BYTE** value, Length* length) {
    *value = static_cast<BYTE*>(CoTaskMemAlloc(4));
    std::memcpy(*value, "\x01\x02\x03\x04", 4);
    *length = 4;
    return TRUE;
}

BOOL FixedWithReason(BYTE** value, int* length, int* reasonId) {
    *reasonId = 0;
    return FixedToken(value, length);
}

constexpr corvane::engine::TokenReaders kFixedReaders = {
    FixedToken<DWORD>,
    FixedToken<DWORD>,
    [](BYTE** value, int* length, int* reasonId, BOOL) { return FixedWithReason(value, length, reasonId); },
    FixedWithReason,
    FixedWithReason,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool readersSet = (corvane::engine::CurrentTokenSources().readers = kFixedReaders, true);
    (void)readersSet;
    CSecurityContext context; // no Security object is needed for plain values
    CCardNumberList list;
    list.SetSecurityContext(&context);
    RAW_SIGNDATA slots[2] = {{DWORD(size), static_cast<BYTE*>(CoTaskMemAlloc(size ? size : 1)), 0}, {}};
    if (size)
        std::memcpy(slots[0].lpData, data, size);
    DWORD index = 0;
    if (SUCCEEDED(list.SerializeToBlob(slots, &index, 2, TRUE))) {
        for (BOOL more = list.MoveFirst(); more; more = list.MoveNext()) {
            CString text;
            list.GetCurrent()->GetText(2, text);
        }
        DWORD found = 0;
        int message = 0;
        list.CheckTokens(&found, &message, nullptr, FALSE);
        CString events;
        list.BuildEventText(events);
        list.SerializeToBlob(slots, &index, 2, FALSE);
    }
    CoTaskMemFree(slots[0].lpData);
    CoTaskMemFree(slots[1].lpData);
    return 0;
}
