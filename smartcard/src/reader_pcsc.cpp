// Reader id 9: the cards of every reader that the PC/SC resource manager lists.
#include "corvane/smartcard/reader_pcsc.h"

#include "corvane/smartcard/results.h"
#include "winscard.h"

#include <algorithm>
#include <cstring>

namespace pcsc = corvane::pcsc;

namespace {

// Gives one card connection through the PC/SC resource manager. Init opens a context, lists the
// readers and connects to the first one that accepts, and Data then runs each command inside its
// own transaction. m_flags notes whether a context, a connection and a transaction are held, and
// the closing methods test it so that they give back just what was obtained. Nearly every call
// leaves its result in m_lastResult. The protocol can change with a connect, a reconnect or a
// status query, so SetProtocol follows each of them.
constexpr DWORD kScopeUser = 0;
constexpr DWORD kAnyProtocol = pcsc::kProtocolT0 | pcsc::kProtocolT1;
// Extra receive room beyond the caller's own, so that a somewhat longer answer still arrives and
// can be cut to size.
constexpr DWORD kReceiveSlack = 200;
constexpr LONG kNoReadersAvailable = static_cast<LONG>(0x8010002Eu);
constexpr LONG kInvalidParameter = static_cast<LONG>(0x80100004u);

} // namespace

CSCReaderPCSC::CSCReaderPCSC(unsigned short port)
    : CSmartcardTerminalAPI(port), m_winscard(pcsc::Winscard::Load()) {}

CSCReaderPCSC::~CSCReaderPCSC() {
    Close();
}

LONG CSCReaderPCSC::GetID() {
    // With no reader connected the high word is all ones, which makes the id negative as a 32-bit
    // LONG.
    return m_connectedReader >= 0 ? SC_READER_PCSC : static_cast<LONG>(0xFFFF0000u | SC_READER_PCSC);
}

LONG CSCReaderPCSC::Init(unsigned short) {
    // A repeated Init first gives up the old context and connection; their handles would otherwise
    // be overwritten and lost.
    if (m_flags & (kContext | kConnected))
        Close();
    const LONG result = CSCardEstablishContext();
    if (result != pcsc::kSuccess)
        return result;
    // Index 0 is only the first choice: CSCardConnect goes on to the other listed readers when it
    // fails.
    return CSCardConnect(0);
}

LONG CSCReaderPCSC::Data(unsigned char*, unsigned char*, unsigned short lenc, unsigned char* command,
                         unsigned short* lenr, unsigned char* response) {
    if (!lenr)
        return kInvalidParameter;
    // A null response counts as no room. The length is zeroed before the remaining checks, so
    // every later failure reports an empty answer.
    const unsigned short capacity = response ? *lenr : 0;
    *lenr = 0;
    if (!command)
        return kInvalidParameter;
    // This also refuses the command when nothing is connected, so the library and the card handle
    // are not used below without a connection.
    LONG result = CSCardBeginTransaction();
    if (result != pcsc::kSuccess)
        return result;
    // With room for 10 bytes the buffer holds 210; a 12-byte answer is then received whole and its
    // first 10 bytes are handed over.
    std::vector<BYTE> received(capacity + kReceiveSlack);
    DWORD receivedLength = static_cast<DWORD>(received.size());
    result = m_winscard->Transmit(m_card, (m_activeProtocol & pcsc::kProtocolT0) != 0, command, lenc,
                                  received.data(), &receivedLength);
    m_lastResult = result;
    // A failed exchange hands back nothing: the caller's buffer keeps no stale bytes that could pass for an
    // answer.
    if (result == pcsc::kSuccess) {
        *lenr = static_cast<unsigned short>(std::min<DWORD>(receivedLength, capacity));
        std::copy_n(received.begin(), *lenr, response);
    }
    // The result of ending the transaction is not looked at: the caller gets the result of the
    // exchange itself, which also stays in m_lastResult.
    CSCardEndTransaction();
    return result;
}

LONG CSCReaderPCSC::Close() {
    // The card goes before the context, since the card handle belongs to that context.
    CSCardDisconnect();
    CSCardReleaseContext();
    return 0;
}

LONG CSCReaderPCSC::IsCardInserted() {
    // The query also refreshes the ATR, the card state and the protocol. Having no connection
    // counts as having no card.
    if (GetCardStatus() != pcsc::kSuccess)
        return 0;
    return m_cardState != pcsc::kCardAbsent ? 1 : 0;
}

LONG CSCReaderPCSC::IdentifyCard() {
    if (!IsCardInserted())
        return SC_E_NO_SMARTCARD;
    // The reconnect brings the protocol up to date before the base class starts to identify the
    // card.
    Reset();
    const LONG type = CSmartcardTerminalAPI::IdentifyCard();
    SetProtocol();
    return type;
}

LONG CSCReaderPCSC::Reset() {
    if (!m_winscard || m_card == 0)
        return m_lastResult;
    // Renews the connection on the same handle and asks for the card to be left as it is; the
    // protocol agreed on may differ from the earlier one.
    m_lastResult = m_winscard->Reconnect(m_card, pcsc::kShareShared, pcsc::kProtocolDefault | kAnyProtocol,
                                         pcsc::kLeaveCard, &m_activeProtocol);
    SetProtocol();
    return m_lastResult;
}

LONG CSCReaderPCSC::CSCardEstablishContext() {
    if (!m_winscard)
        return m_lastResult = SC_E_READER_UNAVAILABLE;
    m_lastResult = m_winscard->EstablishContext(kScopeUser, &m_context);
    if (m_lastResult != pcsc::kSuccess)
        return m_lastResult;
    // Set before the readers are listed, so that Close releases the context even when the listing
    // fails.
    m_flags |= kContext;

    DWORD length = 0;
    // The call without a buffer only asks for the length needed.
    m_lastResult = m_winscard->ListReaders(m_context, nullptr, &length);
    if (m_lastResult != pcsc::kSuccess)
        return m_lastResult;
    // The two spare zero bytes end the list even if the text fills the whole reported length.
    m_readerList.assign(length + 2, '\0');
    m_readerListLength = length;
    m_lastResult = m_winscard->ListReaders(m_context, m_readerList.data(), &length);
    if (m_lastResult != pcsc::kSuccess)
        return m_lastResult;

    // A multi-string: names ended by a NUL each, the list by an empty name.
    m_readerCount = 0;
    // The last byte of the buffer stays outside the walk, so strlen meets a NUL there at the
    // latest. For a length of 12 the buffer has 14 bytes and the end lies at offset 13 or before.
    const char* const end = m_readerList.data() + std::min<size_t>(length, m_readerList.size() - 1);
    // For "A", NUL, "BC", NUL, NUL the names start at offsets 0 and 2, and the empty name at
    // offset 5 stops the walk. Readers beyond kMaxReaders are left out.
    for (const char* name = m_readerList.data(); name < end && *name && m_readerCount < kMaxReaders;
         name += std::strlen(name) + 1)
        m_readerNames[m_readerCount++] = name;
    return m_lastResult;
}

LONG CSCReaderPCSC::CSCardConnect(int index) {
    // An empty list ends here too, as index 0 is then already out of range.
    if (index < 0 || index >= m_readerCount) {
        m_connectedReader = -1;
        return m_lastResult = kNoReadersAvailable;
    }
    m_connectedReader = index;
    m_lastResult = m_winscard->Connect(m_context, m_readerNames[index], pcsc::kShareShared,
                                       pcsc::kProtocolDefault | kAnyProtocol, &m_card, &m_activeProtocol);
    // Runs only while no reader has accepted. If readers 0 and 1 of three refuse and reader 2
    // accepts, m_connectedReader ends as 2.
    for (int other = 0; m_lastResult != pcsc::kSuccess && other < m_readerCount; ++other) {
        if (other == index)
            continue;
        m_connectedReader = other;
        m_lastResult = m_winscard->Connect(m_context, m_readerNames[other], pcsc::kShareShared, kAnyProtocol,
                                           &m_card, &m_activeProtocol);
    }
    // The error returned is that of the reader tried last. The zeroed handle makes Reset leave the
    // library alone.
    if (m_lastResult != pcsc::kSuccess) {
        m_connectedReader = -1;
        m_card = 0;
        return m_lastResult;
    }
    m_flags |= kConnected;
    SetProtocol();
    return pcsc::kSuccess;
}

void CSCReaderPCSC::SetProtocol() {
    // Only a value that is exactly one protocol is usable; for anything else the reader is asked
    // to choose between T=0 and T=1.
    if (m_activeProtocol != pcsc::kProtocolT0 && m_activeProtocol != pcsc::kProtocolT1) {
        const DWORD request = pcsc::kProtocolDefault | kAnyProtocol;
        DWORD answer = 0;
        DWORD returned = 0;
        // The answer counts only when it came back in full. Otherwise the old value stays, and the
        // overload taking a number is not called unless that value is one protocol.
        if (m_winscard->Control(m_card, pcsc::kControlSetProtocol, &request, sizeof request, &answer,
                                sizeof answer, &returned) == pcsc::kSuccess &&
            returned == sizeof answer)
            m_activeProtocol = answer;
    }
    if (m_activeProtocol == pcsc::kProtocolT0)
        SetProtocol(0ul);
    else if (m_activeProtocol == pcsc::kProtocolT1)
        SetProtocol(1ul);
}

LONG CSCReaderPCSC::GetCardStatus() {
    if (!(m_flags & kConnected))
        return SC_E_READER_UNAVAILABLE;
    char name[255];
    // Both lengths go in as the room available and come back as the length used.
    DWORD nameLength = sizeof name;
    DWORD atrLength = sizeof m_atr;
    m_lastResult =
        m_winscard->Status(m_card, name, &nameLength, &m_cardState, &m_activeProtocol, m_atr, &atrLength);
    // A failed query empties the ATR, so that one from an earlier card is not taken for the
    // present one.
    m_atrLength = m_lastResult == pcsc::kSuccess ? static_cast<USHORT>(atrLength) : 0;
    SetProtocol();
    return m_lastResult;
}

LONG CSCReaderPCSC::CSCardBeginTransaction() {
    if (!(m_flags & kConnected))
        return m_lastResult = SC_E_READER_UNAVAILABLE;
    m_lastResult = m_winscard->BeginTransaction(m_card);
    // Only a transaction that did begin is marked, so CSCardEndTransaction does nothing after a
    // failed start.
    if (m_lastResult == pcsc::kSuccess)
        m_flags |= kTransaction;
    return m_lastResult;
}

LONG CSCReaderPCSC::CSCardEndTransaction() {
    if (!(m_flags & kTransaction))
        return pcsc::kSuccess;
    // Cleared whatever the call returns, so the same transaction is not ended twice.
    m_flags &= ~kTransaction;
    return m_winscard->EndTransaction(m_card, pcsc::kLeaveCard);
}

LONG CSCReaderPCSC::CSCardDisconnect() {
    m_lastResult = 0;
    if (m_flags & kConnected) {
        if (m_card != 0)
            m_lastResult = m_winscard->Disconnect(m_card, pcsc::kLeaveCard);
        m_card = 0;
        m_connectedReader = -1;
        // The connection counts as gone even if the disconnect failed; a second Close then skips
        // it.
        m_flags &= ~kConnected;
    }
    return m_lastResult;
}

LONG CSCReaderPCSC::CSCardReleaseContext() {
    m_lastResult = 0;
    if (m_flags & kContext) {
        // Ends any wait still pending on the context before the context is released.
        m_winscard->Cancel(m_context);
        m_lastResult = m_winscard->ReleaseContext(m_context);
        m_flags &= ~kContext;
    }
    return m_lastResult;
}
