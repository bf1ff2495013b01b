// The library's factory: which reader ids and card types this build offers, and their construction.
#include "corvane/smartcard/factory.h"

#include "corvane/smartcard/card_multiflex.h"
#include "corvane/smartcard/card_payflex.h"
#include "corvane/smartcard/card_starcos.h"
#include "corvane/smartcard/reader_ase.h"
#include "corvane/smartcard/reader_pcsc.h"
#include "corvane/smartcard/reader_smartport.h"
#include "corvane/smartcard/reader_smarty.h"
#include "corvane/smartcard/reader_swapsmart.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/serial/reader_argus210.h"
#include "corvane/smartcard/serial/reader_reflex60.h"
#include "winscard.h"

#include <new>

namespace {

// Probed once when the library loads: reader 9 is offered only where pcsc-lite can be loaded.
const bool g_pcscPresent = corvane::pcsc::IsAvailable();

} // namespace

// The caller owns the returned reader and releases it with DeleteSmartcardTerminal. Null means an
// unknown id, absent pcsc-lite or a failed allocation, and the caller cannot tell which.
CSmartcardTerminalAPI* CreateSmartcardTerminal(long id, unsigned short port) {
    switch (id) {
    // The two SwapSmart ids carry the unit number themselves, so port is ignored for them.
    case SC_READER_SWAPSMART_UNIT0:
        return new (std::nothrow) CSCReaderSwapSmart(0);
    case SC_READER_SWAPSMART_UNIT1:
        return new (std::nothrow) CSCReaderSwapSmart(1);
    case SC_READER_ASE:
        return new (std::nothrow) CSCReaderAse(port);
    case SC_READER_SMARTPORT:
        return new (std::nothrow) CSCReaderSmartPort(port);
    case SC_READER_SMARTY:
        return new (std::nothrow) CSCReaderSmarty(port);
    case SC_READER_ARGUS210:
        return new (std::nothrow) CSCReaderArgus210(port);
    case SC_READER_REFLEX60:
        return new (std::nothrow) CSCReaderReflex60(port);
    case SC_READER_PCSC:
        return g_pcscPresent ? new (std::nothrow) CSCReaderPCSC(port) : nullptr;
    default:
        return nullptr;
    }
}

// Payflex and Starcos cards send their later commands through this reader, so it must outlive the
// card.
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

// Null is accepted and does nothing, so a failed creation needs no special case.
void DeleteSmartcardTerminal(CSmartcardTerminalAPI* reader) {
    delete reader;
}

void DeleteSmartcardToken(CSmartcardTokenAPI* card) {
    delete card;
}

// Answers from the id alone, without looking for a device. The cases repeat those of
// CreateSmartcardTerminal, so a new reader has to be added to both.
int IsReaderSupported(long id) {
    switch (id) {
    case SC_READER_SWAPSMART_UNIT0:
    case SC_READER_SWAPSMART_UNIT1:
    case SC_READER_ASE:
    case SC_READER_SMARTPORT:
    case SC_READER_SMARTY:
    case SC_READER_ARGUS210:
    case SC_READER_REFLEX60:
        return 1;
    case SC_READER_PCSC:
        return g_pcscPresent ? 1 : 0;
    default:
        return 0;
    }
}

// A range test, unlike the switch in CreateSmartcardToken: the two agree only while the card
// constants are consecutive, with Payflex lowest and Starcos highest. A type added beyond either
// end needs the bound moved too.
int IsCardSupported(long type) {
    return type >= SC_CARD_PAYFLEX && type <= SC_CARD_STARCOS ? 1 : 0;
}
