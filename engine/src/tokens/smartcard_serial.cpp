// The serial number of the smart card in a PC/SC reader, through Kestrin32.
#include "corvane/engine/smartcard_serial.h"

#include "corvane/com/memory.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/token_readers.h"
#include "corvane/smartcard/factory.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"
#include "corvane/smartcard/token_api.h"

#include <cstring>
#include <memory>
#include <openssl/crypto.h>

namespace corvane::engine {

SmartcardFactory& CurrentSmartcardFactory() {
    static SmartcardFactory factory = {CreateSmartcardTerminal, CreateSmartcardToken, DeleteSmartcardTerminal,
                                       DeleteSmartcardToken};
    return factory;
}

} // namespace corvane::engine

using namespace corvane::engine;

namespace {

constexpr int kSerialBuffer = 64;
constexpr LONG kResetCard = static_cast<LONG>(0x80100068u);
constexpr LONG kUnsupportedCard = static_cast<LONG>(0x80100065u);
constexpr LONG kUnresponsiveCard = static_cast<LONG>(0x80100066u);

// The reason when no reader could be opened, by the last Init result (0: none could be made).
int ReasonOfInit(LONG init) {
    if (init == SC_W_REMOVED_CARD || init == kResetCard)
        return int(ids::kNoCardInReader);
    if (init == kUnsupportedCard || init == kUnresponsiveCard)
        return int(ids::kUnreadableCard);
    return int(ids::kNoSmartcardReader);
}

// Deleters through the factory's own functions: objects made inside the library die inside it.
struct DeleteReader {
    void operator()(CSmartcardTerminalAPI* reader) const { CurrentSmartcardFactory().deleteTerminal(reader); }
};
struct DeleteCard {
    void operator()(CSmartcardTokenAPI* card) const { CurrentSmartcardFactory().deleteToken(card); }
};

} // namespace

BOOL GetSmartcardSerial(BYTE** value, int* length, int* reasonId) {
    int unused = 0;
    int& reason = reasonId ? *reasonId : unused;
    reason = 0;
    const SmartcardFactory& factory = CurrentSmartcardFactory();
    // Declared before the card, so that on every path the card goes first.
    std::unique_ptr<CSmartcardTerminalAPI, DeleteReader> reader;
    LONG init = 0;
    for (int attempt = 0; attempt < 2 && !reader; ++attempt) {
        reader.reset(factory.createTerminal(SC_READER_PCSC, 0));
        init = reader ? reader->Init(0) : 0;
        if (init != 0)
            reader.reset();
    }
    if (!reader) {
        reason = ReasonOfInit(init);
        return FALSE;
    }
    const LONG type = reader->IdentifyCard();
    if (type == SC_E_NO_SMARTCARD || type == SC_E_UNKNOWN_CARD) {
        reason = int(type == SC_E_NO_SMARTCARD ? ids::kNoCardInReader : ids::kUnreadableCard);
        return FALSE;
    }
    const std::unique_ptr<CSmartcardTokenAPI, DeleteCard> card(factory.createToken(type, reader.get()));
    if (!card) {
        reason = int(ids::kSmartcardUnknownError);
        return FALSE;
    }
    char serial[kSerialBuffer] = {};
    const int got = card->GetSerial(serial, kSerialBuffer);
    // A card that claims more than the buffer holds has not given a serial number.
    auto* bytes = got > 0 && got <= kSerialBuffer && value && length
                      ? static_cast<BYTE*>(CoTaskMemAlloc(size_t(got)))
                      : nullptr;
    if (bytes) {
        std::memcpy(bytes, serial, size_t(got));
        *value = bytes;
        *length = got;
    }
    OPENSSL_cleanse(serial, sizeof serial);
    return bytes != nullptr;
}
