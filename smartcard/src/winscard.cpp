// pcsc-lite behind the platform's PC/SC conventions. This file alone sees pcsc-lite's own types, whose
// uint32_t and int32_t are the machine's long.
#include "winscard.h"

#include <PCSC/winscard.h>
#include <cstring>
#include <dlfcn.h>
#include <limits>

namespace corvane::pcsc {

namespace {

// Loads pcsc-lite at run time and forwards each PC/SC call through a table of bound symbols. Load
// fills the table completely or gives up, and the resulting Winscard owns the open module until it
// is destroyed. A call passes native long-sized locals to the library, then narrows lengths,
// protocols and result codes to 32 bits for the caller. Empty-reader results, the default-protocol
// bit and card states are translated on the way.
constexpr const char* kLibraryName = "libpcsclite.so.1";

// The results go back as the platform's 32-bit codes; pcsc-lite keeps them in a 64-bit long.
int32_t Result(long result) {
    // Going through uint32_t keeps the low 32 bits: 0x8010000C arrives as the positive long
    // 2148532236 and becomes the int32_t -2146435060, which has the same bits as the constants
    // below.
    return static_cast<int32_t>(static_cast<uint32_t>(result));
}

constexpr int32_t kReaderUnavailable = static_cast<int32_t>(0x80100017u);
constexpr int32_t kNoSmartcard = static_cast<int32_t>(0x8010000Cu);
constexpr int32_t kRemovedCard = static_cast<int32_t>(0x80100069u);
constexpr int32_t kUnsupportedFeature = static_cast<int32_t>(0x80100022u);
constexpr int32_t kInvalidParameter = static_cast<int32_t>(0x80100004u);

// pcsc-lite answers a connection to an empty reader with "no smart card"; the platform answers it with "card
// removed", which is what callers read as "put a card in".
int32_t ConnectResult(long result) {
    // Narrowed before the comparison, because kNoSmartcard is a negative 32-bit value that the
    // unconverted long would not equal.
    const int32_t code = Result(result);
    return code == kNoSmartcard ? kRemovedCard : code;
}

// pcsc-lite does not know the platform's "default protocol" bit.
unsigned long Protocols(uint32_t preferred) {
    // For example, 0x80000003 becomes 3, leaving just the T=0 and T=1 bits.
    return preferred & ~kProtocolDefault;
}

// pcsc-lite reports the card state as bit flags; the platform as one value, the highest state reached.
uint32_t CardState(unsigned long flags) {
    // Ordered from the highest state down, because several flags can be set together: present,
    // powered and negotiable give 5, not 2 or 4. Reordering the rows changes the answer.
    constexpr struct {
        unsigned long flag;
        uint32_t state;
    } kStates[] = {{SCARD_SPECIFIC, 6},  {SCARD_NEGOTIABLE, 5}, {SCARD_POWERED, 4},
                   {SCARD_SWALLOWED, 3}, {SCARD_PRESENT, 2},    {SCARD_ABSENT, 1}};
    for (const auto& entry : kStates) {
        if (flags & entry.flag)
            return entry.state;
    }
    // No flag of the table was set, which is outside the states 1 to 6.
    return 0;
}

bool FitsDword(unsigned long value) {
    return value <= std::numeric_limits<uint32_t>::max();
}

} // namespace

// The slot types are taken from pcsc-lite's own declarations, so a call with unsuitable arguments
// fails to compile. The struct is defined here to keep those types out of the header.
struct Winscard::Functions {
    decltype(&SCardEstablishContext) establishContext;
    decltype(&SCardListReaders) listReaders;
    decltype(&SCardConnect) connect;
    decltype(&SCardReconnect) reconnect;
    decltype(&SCardStatus) status;
    decltype(&SCardTransmit) transmit;
    decltype(&SCardControl) control;
    decltype(&SCardBeginTransaction) beginTransaction;
    decltype(&SCardEndTransaction) endTransaction;
    decltype(&SCardDisconnect) disconnect;
    decltype(&SCardCancel) cancel;
    decltype(&SCardReleaseContext) releaseContext;
    // These two are data symbols: dlsym gives the address of the structure itself, which Transmit
    // passes on unchanged.
    const SCARD_IO_REQUEST* t0Pci;
    const SCARD_IO_REQUEST* t1Pci;
};

// Opens the library just to see whether that works and closes it again. No function is looked up,
// so Load can still return null after this answered true.
bool IsAvailable() {
    void* module = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return false;
    dlclose(module);
    return true;
}

std::unique_ptr<Winscard> Winscard::Load() {
    void* module = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    auto functions = std::make_unique<Functions>();
    bool complete = true;
    // Looks up one symbol and casts it to the type of its slot. A single miss turns complete false
    // for good, while the remaining lookups still run.
    const auto bind = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(module, name));
        complete = complete && slot != nullptr;
    };
    bind(functions->establishContext, "SCardEstablishContext");
    bind(functions->listReaders, "SCardListReaders");
    bind(functions->connect, "SCardConnect");
    bind(functions->reconnect, "SCardReconnect");
    bind(functions->status, "SCardStatus");
    bind(functions->transmit, "SCardTransmit");
    bind(functions->control, "SCardControl");
    bind(functions->beginTransaction, "SCardBeginTransaction");
    bind(functions->endTransaction, "SCardEndTransaction");
    bind(functions->disconnect, "SCardDisconnect");
    bind(functions->cancel, "SCardCancel");
    bind(functions->releaseContext, "SCardReleaseContext");
    bind(functions->t0Pci, "g_rgSCardT0Pci");
    bind(functions->t1Pci, "g_rgSCardT1Pci");
    // No Winscard exists yet to own the module, so it has to be closed here before giving up.
    if (!complete) {
        dlclose(module);
        return nullptr;
    }
    // Uses new directly because the constructor is private and std::make_unique could not call it.
    // From here on the object closes the module.
    return std::unique_ptr<Winscard>(new Winscard(module, std::move(functions)));
}

Winscard::Winscard(void* module, std::unique_ptr<Functions> functions)
    : m_module(module), m_functions(std::move(functions)) {}

// Unloading makes the bound pointers invalid. No context or card handle is released here, so
// callers do that through Disconnect and ReleaseContext while the object still lives.
Winscard::~Winscard() {
    dlclose(m_module);
}

int32_t Winscard::EstablishContext(uint32_t scope, Context* context) {
    // Starts at 0, so the caller gets a zero context if a failing call leaves it alone.
    SCARDCONTEXT native = 0;
    const long result = m_functions->establishContext(scope, nullptr, nullptr, &native);
    *context = native;
    return Result(result);
}

int32_t Winscard::ListReaders(Context context, char* readers, uint32_t* length) {
    // pcsc-lite writes an unsigned long through this pointer. Handing it the caller's 32-bit
    // length would overwrite the bytes behind it where long has 64 bits.
    unsigned long native = *length;
    const long result = m_functions->listReaders(context, nullptr, readers, &native);
    // A length that 32 bits cannot hold is refused rather than cut short, and the caller's length
    // stays as it was.
    if (!FitsDword(native))
        return kInvalidParameter;
    *length = static_cast<uint32_t>(native);
    return Result(result);
}

int32_t Winscard::Connect(Context context, const char* reader, uint32_t share, uint32_t preferred,
                          Handle* card, uint32_t* active) {
    // Both outputs are copied to the caller whatever the result is, so they need defined values
    // for a failed connection.
    SCARDHANDLE native = 0;
    unsigned long protocol = 0;
    const long result =
        m_functions->connect(context, reader, share, Protocols(preferred), &native, &protocol);
    *card = native;
    *active = static_cast<uint32_t>(protocol);
    return ConnectResult(result);
}

int32_t Winscard::Reconnect(Handle card, uint32_t share, uint32_t preferred, uint32_t initialization,
                            uint32_t* active) {
    unsigned long protocol = 0;
    const long result = m_functions->reconnect(card, share, Protocols(preferred), initialization, &protocol);
    // Unlike Connect, a failure leaves the caller's protocol untouched.
    if (result == SCARD_S_SUCCESS)
        *active = static_cast<uint32_t>(protocol);
    return ConnectResult(result);
}

int32_t Winscard::Status(Handle card, char* name, uint32_t* nameLength, uint32_t* state, uint32_t* protocol,
                         uint8_t* atr, uint32_t* atrLength) {
    unsigned long nativeNameLength = *nameLength;
    unsigned long nativeAtrLength = *atrLength;
    unsigned long flags = 0;
    unsigned long nativeProtocol = 0;
    const long result =
        m_functions->status(card, name, &nativeNameLength, &flags, &nativeProtocol, atr, &nativeAtrLength);
    // On failure none of the outputs is written, the two lengths included.
    if (result != SCARD_S_SUCCESS)
        return Result(result);
    // Even after a success, a length larger than the room offered is refused, so callers can rely
    // on both lengths when they read their buffers.
    if (nativeAtrLength > *atrLength || nativeNameLength > *nameLength)
        return Result(SCARD_E_INSUFFICIENT_BUFFER);
    *nameLength = static_cast<uint32_t>(nativeNameLength);
    *atrLength = static_cast<uint32_t>(nativeAtrLength);
    *state = CardState(flags);
    *protocol = static_cast<uint32_t>(nativeProtocol);
    return kSuccess;
}

int32_t Winscard::Transmit(Handle card, bool useT0, const uint8_t* send, uint32_t sendLength,
                           uint8_t* receive, uint32_t* receiveLength) {
    // Carries the room in and the received count out. The caller's length becomes 0 on failure or
    // when the count exceeds the room; in the second case the result code still passes through
    // unchanged.
    unsigned long native = *receiveLength;
    const long result = m_functions->transmit(card, useT0 ? m_functions->t0Pci : m_functions->t1Pci, send,
                                              sendLength, nullptr, receive, &native);
    *receiveLength =
        result == SCARD_S_SUCCESS && native <= *receiveLength ? static_cast<uint32_t>(native) : 0;
    return Result(result);
}

// pcsc-lite's drivers know none of the platform's own control codes, such as its set-protocol request.
int32_t Winscard::Control(Handle card, uint32_t code, const void* in, uint32_t inLength, void* out,
                          uint32_t outLength, uint32_t* returned) {
    *returned = 0;
    if (code == kControlSetProtocol)
        return kUnsupportedFeature;
    unsigned long native = 0;
    const long result = m_functions->control(card, code, in, inLength, out, outLength, &native);
    // A count beyond the output room is not passed on; the caller then sees the 0 set at the
    // start.
    if (result == SCARD_S_SUCCESS && native <= outLength)
        *returned = static_cast<uint32_t>(native);
    return Result(result);
}

int32_t Winscard::BeginTransaction(Handle card) {
    return Result(m_functions->beginTransaction(card));
}

int32_t Winscard::EndTransaction(Handle card, uint32_t disposition) {
    return Result(m_functions->endTransaction(card, disposition));
}

int32_t Winscard::Disconnect(Handle card, uint32_t disposition) {
    return Result(m_functions->disconnect(card, disposition));
}

int32_t Winscard::Cancel(Context context) {
    return Result(m_functions->cancel(context));
}

int32_t Winscard::ReleaseContext(Context context) {
    return Result(m_functions->releaseContext(context));
}

} // namespace corvane::pcsc
