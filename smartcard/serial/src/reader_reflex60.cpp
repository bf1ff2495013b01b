// The Reflex 60 reader's byte protocol. The host sends single bytes (60 hello, 61 ... parameters, 64 65
// reset, 67 00 Lc and a command APDU, 6A goodbye); the reader answers with packets that start with their type
// byte: 64, 68 and 69 carry a two-byte length and data, 65 says a card came and is followed by its ATR in a
// 64 packet, 66 says it went.
#include "corvane/smartcard/serial/reader_reflex60.h"

#include "corvane/base/clock.h"
#include "corvane/devices/event_pump.h"
#include "corvane/smartcard/results.h"
#include "reader_timing.h"
#include "reflex60_port.h"
#include "serial_clock.h"

#include <algorithm>
#include <cstring>

using corvane::smartcard::reflex60Timing;
using corvane::smartcard::serialTickCount;

namespace {

// Bytes the host sends.
constexpr BYTE kHello = 0x60;
constexpr BYTE kParameters[] = {0x61, 0x00, 0x00, 0x0A, 0x00, 0x00};
constexpr BYTE kParameterTaken = 0x62;
constexpr BYTE kResetFirst = 0x64;
constexpr BYTE kResetSecond = 0x65;
constexpr BYTE kCommand = 0x67;
constexpr BYTE kGoodbye = 0x6A;

// Packet types the reader sends.
enum : int {
    kPacketHello = 0x60,
    kPacketStatus = 0x61,
    kPacketTaken = 0x62,
    kPacketRefused = 0x63,
    kPacketData = 0x64,
    kPacketCardIn = 0x65,
    kPacketCardOut = 0x66,
    kPacketBroken = 0x67,
    kPacketDataOther = 0x68,
    kPacketDataLast = 0x69,
};
constexpr int kHelloLength = 16;
constexpr int kStatusLength = 4;
// The 64 packet with the ATR must start within this many bytes after a 65.
constexpr int kAtrSearch = 9;

constexpr int kEmptyOutTries = 99999;
// The most bytes one drain of stale packets reads: far more than the packets a reader sends unasked.
constexpr unsigned long kDrainBytes = 1024;
// The longest a wait goes without pumping events.
constexpr DWORD kPumpInterval = 10;

// The packets that carry a card's answer to a command.
bool CarriesAnswer(int type) {
    return type == kPacketData || type == kPacketDataOther || type == kPacketDataLast;
}

} // namespace

CSCReaderReflex60::CSCReaderReflex60(unsigned short port) : CSmartcardTerminalAPI(port), m_packet{} {}

CSCReaderReflex60::~CSCReaderReflex60() {
    CloseUnguarded();
}

LONG CSCReaderReflex60::GetID() {
    return SC_READER_REFLEX60;
}

const char* CSCReaderReflex60::GetDeviceName() {
    return "Reflex 60 serial";
}

LONG CSCReaderReflex60::IsCardInserted() {
    return m_cardPresent;
}

// The pump may run window procedures; m_pumping makes any call they make on this reader fail.
void CSCReaderReflex60::FreeCPU() {
    m_pumping = true;
    corvane::devices::pumpEvents();
    m_pumping = false;
}

void CSCReaderReflex60::Wait(DWORD milliseconds) {
    const DWORD start = serialTickCount();
    while (serialTickCount() - start <= milliseconds) {
        FreeCPU();
        Sleep(1);
    }
}

void CSCReaderReflex60::EmptyOutBuffer() {
    for (int i = 0; i < kEmptyOutTries && m_portHandle; ++i) {
        FreeCPU();
        COMSTAT status;
        m_portHandle->ClearCommError(&m_lineErrors, &status);
        m_waitingToRead = status.cbInQue;
        m_waitingToSend = status.cbOutQue;
        if (m_waitingToSend == 0)
            break;
    }
}

// Into `buffer`: the bytes received within `milliseconds`, up to `count`. Without a buffer: the bytes
// waiting once at least `count` are, or when the time is up.
int CSCReaderReflex60::RecvWaitFor(BYTE* buffer, int count, DWORD milliseconds) {
    EmptyOutBuffer();
    if (!m_portHandle || count < 1)
        return 0;
    const DWORD start = serialTickCount();
    int got = 0;
    for (;;) {
        FreeCPU();
        if (buffer) {
            DWORD done = 0;
            m_portHandle->ReadFile(buffer + got, DWORD(count - got), &done);
            got += int(done);
            m_bytesRead += done;
        } else {
            COMSTAT status;
            m_portHandle->ClearCommError(&m_lineErrors, &status);
            m_waitingToRead = status.cbInQue;
            got = int(m_waitingToRead);
        }
        const DWORD elapsed = serialTickCount() - start;
        if (got >= count || elapsed > milliseconds)
            break;
        m_portHandle->WaitForInput(std::min(milliseconds - elapsed + 1, kPumpInterval));
    }
    return got;
}

void CSCReaderReflex60::Xmit(BYTE byte) {
    if (!m_portHandle)
        return;
    DWORD done = 0;
    m_portHandle->WriteFile(&byte, 1, &done);
    EmptyOutBuffer();
}

// A packet's two length bytes and its data into the packet buffer: the number of data bytes read, or -1
// when the length does not come, announces more than the buffer holds, or more than the reader sends
// within the wait: a cut answer would pass its last bytes off as the card's status word. A packet too long
// for the buffer is refused at once, its data left on the line: up to 64 KiB announced, it could hold the
// caller for as long as the line keeps sending; the next command's bounded drain clears what is left.
int CSCReaderReflex60::ReadDataPacket() {
    const DWORD wait = reflex60Timing().packet;
    if (RecvWaitFor(m_packet, 2, wait) < 2)
        return -1;
    const int length = m_packet[0] << 8 | m_packet[1];
    if (length > int(sizeof m_packet))
        return -1;
    return RecvWaitFor(m_packet, length, wait) == length ? length : -1;
}

// One packet: the table in the comment at the top. 0 when nothing came within the first byte's wait.
int CSCReaderReflex60::GetResponse() {
    m_packetType = -1;
    if (!m_portHandle)
        return -1;
    const auto& timing = reflex60Timing();
    if (RecvWaitFor(m_packet, 1, timing.firstByte) < 1)
        return 0;
    m_packetType = m_packet[0];
    switch (m_packetType) {
    case 0x07:
    case 0x08:
    case 0x2A:
        return 1;
    case kPacketHello:
        return RecvWaitFor(m_packet, kHelloLength, timing.packet);
    case kPacketStatus:
        return RecvWaitFor(m_packet, kStatusLength, timing.packet);
    case kPacketTaken:
    case kPacketRefused:
        return m_packetType;
    case kPacketData:
    case kPacketDataOther:
    case kPacketDataLast:
        return ReadDataPacket();
    case kPacketCardIn:
        m_cardPresent = 1;
        for (int i = 0; i < kAtrSearch; ++i) {
            if (RecvWaitFor(m_packet, 1, timing.packet) < 1)
                return -1;
            if (m_packet[0] != kPacketData)
                continue;
            const int length = ReadDataPacket();
            if (length >= 0 && length < int(sizeof m_atr)) {
                std::memcpy(m_atr, m_packet, size_t(length));
                m_atrLength = USHORT(length);
            }
            return length;
        }
        return -1;
    case kPacketCardOut:
        m_cardPresent = 0;
        return kPacketCardOut;
    case kPacketBroken:
        return -1;
    default:
        return 0;
    }
}

// Reads and drops packets as long as any arrive within `milliseconds`; card-in and card-out packets still
// count. False when the line does not go quiet within the drain's time and byte bounds.
bool CSCReaderReflex60::EmptyInBuffer(DWORD milliseconds) {
    const DWORD start = serialTickCount();
    const unsigned long before = m_bytesRead;
    while (RecvWaitFor(nullptr, 1, milliseconds) >= 1) {
        if (m_bytesRead - before >= kDrainBytes || serialTickCount() - start > reflex60Timing().drain)
            return false;
        GetResponse();
    }
    return true;
}

LONG CSCReaderReflex60::Open() {
    if (m_port < 1 || m_port > 9)
        return SC_E_COMM_ERROR;
    const char name[] = {'C', 'O', 'M', char('0' + m_port), '\0'};
    auto port = corvane::smartcard::makeReflex60Port();
    if (!port->Open(name))
        return SC_E_COMM_ERROR;
    m_portHandle = std::move(port);
    DCB dcb;
    m_portHandle->GetCommState(&dcb);
    dcb.BaudRate = 9600;
    dcb.fParity = TRUE;
    dcb.ByteSize = 8;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = ONESTOPBIT;
    if (!m_portHandle->SetCommState(&dcb))
        return SC_E_COMM_ERROR;
    const COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, reflex60Timing().perByteWritten, 0};
    m_portHandle->SetCommTimeouts(&timeouts);
    return SC_READER_OK;
}

LONG CSCReaderReflex60::Init(unsigned short) {
    if (m_pumping)
        return SC_E_UNKNOWN_ERROR;
    for (int i = 0; i < 2; ++i) {
        Close();
        Open();
    }
    const auto& timing = reflex60Timing();
    if (!EmptyInBuffer(timing.settle))
        return SC_E_UNKNOWN_ERROR;
    Xmit(kHello);
    if (!EmptyInBuffer(timing.packet))
        return SC_E_UNKNOWN_ERROR;
    if (!m_cardPresent)
        return SC_READER_OK;
    for (const BYTE parameter : kParameters) {
        Xmit(parameter);
        BYTE answer = 0;
        if (RecvWaitFor(&answer, 1, timing.firstByte) < 1 || answer != kParameterTaken)
            return SC_E_UNKNOWN_ERROR;
    }
    return SC_READER_OK;
}

bool CSCReaderReflex60::Reset() {
    if (!m_portHandle)
        return true;
    Xmit(kResetFirst);
    Xmit(kResetSecond);
    return EmptyInBuffer(reflex60Timing().reset);
}

LONG CSCReaderReflex60::IdentifyCard() {
    if (m_pumping)
        return SC_E_UNKNOWN_ERROR;
    if (!m_portHandle)
        return SC_E_COMM_ERROR;
    if (!Reset())
        return SC_E_UNKNOWN_ERROR;
    if (!m_cardPresent)
        return SC_E_NO_SMARTCARD;
    return CSmartcardTerminalAPI::IdentifyCard();
}

LONG CSCReaderReflex60::Data(unsigned char* dad, unsigned char* sad, unsigned short lenc,
                             unsigned char* command, unsigned short* lenr, unsigned char* response) {
    if (m_pumping)
        return SC_E_UNKNOWN_ERROR;
    if (!m_portHandle)
        return SC_E_COMM_ERROR;
    const auto& timing = reflex60Timing();
    if (command && lenc != 0) {
        if (!EmptyInBuffer(timing.settle))
            return SC_E_UNKNOWN_ERROR;
        Xmit(kCommand);
        Xmit(0x00);
        Xmit(BYTE(lenc & 0xFF));
        for (unsigned i = 0; i < lenc; ++i)
            Xmit(command[i]);
        BYTE acknowledgement = 0;
        RecvWaitFor(&acknowledgement, 1, timing.packet);
        if (dad)
            *dad = 2;
        if (sad)
            *sad = 0;
        if (*lenr == 0)
            return SC_READER_OK;
        Wait(timing.settle);
    }
    if (IsNextLong())
        RecvWaitFor(nullptr, 1, timing.longCommand);
    ClearNextLong();

    const unsigned short size = *lenr;
    *lenr = 0;
    const int length = GetResponse();
    if (length < 0 || (m_packetType >= 0 && !CarriesAnswer(m_packetType)))
        return SC_E_UNKNOWN_ERROR;
    *lenr = USHORT(std::min<int>(length, size));
    std::memcpy(response, m_packet, *lenr);
    return SC_READER_OK;
}

LONG CSCReaderReflex60::Close() {
    if (m_pumping)
        return SC_E_UNKNOWN_ERROR;
    CloseUnguarded();
    return SC_READER_OK;
}

void CSCReaderReflex60::CloseUnguarded() {
    if (m_portHandle) {
        Xmit(kGoodbye);
        m_portHandle.reset();
    }
    m_cardPresent = 0;
}
