// The library's factory: which reader ids and card types this build offers, and their construction.
#include "corvane/smartcard/factory.h"

#include "corvane/smartcard/card_multiflex.h"
#include "corvane/smartcard/card_payflex.h"
#include "corvane/smartcard/card_starcos.h"
#include "corvane/smartcard/reader_pcsc.h"
#include "corvane/smartcard/results.h"
#include "winscard.h"

#include <new>

namespace {

// Probed once when the library loads: reader 9 is offered only where pcsc-lite can be loaded.
const bool g_pcscPresent = corvane::pcsc::IsAvailable();

} // namespace

CSmartcardTerminalAPI* CreateSmartcardTerminal(long id, unsigned short port) {
    switch (id) {
    case SC_READER_PCSC:
        return g_pcscPresent ? new (std::nothrow) CSCReaderPCSC(port) : nullptr;
    default:
        return nullptr;
    }
}

CSmartcardTokenAPI* CreateSmartcardToken(long type, CSmartcardTerminalAPI* reader) {
    if (!reader)
        return nullptr;
    switch (type) {
    case SC_CARD_PAYFLEX:
        return new (std::nothrow) CSCTPayflex(reader);
    case SC_CARD_MULTIFLEX:
        return new (std::nothrow) CSCTMultiflex(reader);
    case SC_CARD_CRYPTOFLEX:
        return new (std::nothrow) CSCTCryptoflex(reader);
    case SC_CARD_STARCOS:
        return new (std::nothrow) CSCTStarcos(reader);
    default:
        return nullptr;
    }
}

void DeleteSmartcardTerminal(CSmartcardTerminalAPI* reader) {
    delete reader;
}

void DeleteSmartcardToken(CSmartcardTokenAPI* card) {
    delete card;
}

int IsReaderSupported(long id) {
    return id == SC_READER_PCSC && g_pcscPresent ? 1 : 0;
}

int IsCardSupported(long type) {
    return type >= SC_CARD_PAYFLEX && type <= SC_CARD_STARCOS ? 1 : 0;
}
