// Feeds the input as the bytes a serial reader sends: to the Reflex 60 reader through a fake COM port
// (start-up, reset, commands), then to the Argus 210 reader through a fake serial port that echoes what is
// written (reset, T=0 exchanges). Every wait ends after one look, since the clock jumps a second at every
// reading.
#include "corvane/devices/com_port.h"
#include "corvane/smartcard/serial/reader_argus210.h"
#include "corvane/smartcard/serial/reader_reflex60.h"
#include "reader_timing.h"
#include "reflex60_port.h"
#include "serial_clock.h"
#include "serial_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

namespace {

using namespace corvane::smartcard;

// The bytes still to come from the reader.
struct Line {
    const uint8_t* data = nullptr;
    size_t left = 0;

    // Hands over at most what is left and moves past it, so a short count, down to 0, is how the
    // callers see the end of the input.
    size_t Take(uint8_t* into, size_t count) {
        const size_t taken = std::min(count, left);
        std::memcpy(into, data, taken);
        data += taken;
        left -= taken;
        return taken;
    }
};

// Shared by both fake ports: whichever reads, consumes. It only borrows the fuzzer's buffer, so it
// must be set again for each input and before each reader.
Line g_line;

// Carries on from one input to the next and wraps after about 4.29 million readings; unsigned
// subtraction still gives 1000 between neighbours across the wrap.
DWORD g_now = 0;
DWORD JumpingTicks() {
    return g_now += 1000;
}

// Settings are accepted and ignored, and written bytes are dropped but reported as fully sent.
// Unlike FakeSerialPort, nothing written is echoed, so reads yield input bytes only.
class FakeComPort : public ComPort {
public:
    BOOL Open(const char*) override { return m_open = true; }
    // Returns whether the port was open, so a second Close in a row reports FALSE.
    BOOL Close() override { return std::exchange(m_open, false); }
    bool IsOpen() const override { return m_open; }
    BOOL GetCommState(DCB* dcb) override { return (*dcb = DCB{}), TRUE; }
    BOOL SetCommState(const DCB*) override { return TRUE; }
    BOOL SetCommTimeouts(const COMMTIMEOUTS*) override { return TRUE; }
    // A short or empty read still succeeds, as on a real port whose timeout ran out; only the
    // count in done tells.
    BOOL ReadFile(void* buffer, DWORD count, DWORD* done) override {
        *done = DWORD(g_line.Take(static_cast<uint8_t*>(buffer), count));
        return TRUE;
    }
    BOOL WriteFile(const void*, DWORD count, DWORD* done) override { return (*done = count), TRUE; }
    BOOL ClearCommError(DWORD* errors, COMSTAT* status) override {
        if (errors)
            *errors = 0;
        // Reports the waiting bytes without consuming them. The cap of 65535 limits the report
        // only; the rest shows up once earlier bytes are read.
        if (status)
            *status = {DWORD(std::min<size_t>(g_line.left, 0xFFFF)), 0};
        return TRUE;
    }
    BOOL GetCommModemStatus(DWORD* status) override { return (*status = 0), TRUE; }
    BOOL EscapeCommFunction(DWORD) override { return TRUE; }
    BOOL PurgeComm(DWORD) override { return TRUE; }
    BOOL SetCommBreak() override { return TRUE; }
    BOOL ClearCommBreak() override { return TRUE; }
    // Returns at once even with no input left, so the read that follows simply gets 0 bytes.
    BOOL WaitForInput(DWORD) override { return TRUE; }

private:
    bool m_open = false;
};

// The card's line: what is written comes back first, then the input.
class FakeSerialPort : public RS232 {
public:
    FakeSerialPort() : RS232(0) {}

    // Pending echoes must be read before any input byte is reached: after PutByte(0x3F), the first
    // GetByte gives 0x3F and the second takes from the input. Bytes return as 0 to 255, which
    // leaves negative values free for the timeout.
    int GetByte() override {
        if (!m_echoes.empty()) {
            const int byte = m_echoes.front();
            m_echoes.pop_front();
            return byte;
        }
        uint8_t byte = 0;
        return g_line.Take(&byte, 1) ? int(byte) : int(RS232_TIMEOUT);
    }
    int PutByte(int byte) override {
        m_echoes.push_back(uint8_t(byte));
        return RS232_SUCCESS;
    }
    int ReadBytes(void* buffer, unsigned count) override {
        auto* bytes = static_cast<uint8_t*>(buffer);
        // The count lives in the port's byte_count, so it survives a timeout: asking for 5 bytes
        // with 3 left returns RS232_TIMEOUT with byte_count at 3.
        for (byte_count = 0; unsigned(byte_count) < count; ++byte_count) {
            const int byte = GetByte();
            if (byte < 0)
                return RS232_TIMEOUT;
            bytes[byte_count] = uint8_t(byte);
        }
        return RS232_SUCCESS;
    }
    int WriteBytes(const void* buffer, unsigned count) override {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        m_echoes.insert(m_echoes.end(), bytes, bytes + count);
        byte_count = int(count);
        return RS232_SUCCESS;
    }
    // Clears only the echoes. The input stays, since dropping it here would leave nothing for the
    // exchanges after a flush.
    int FlushRXBuffer() override { return (m_echoes.clear()), RS232_SUCCESS; }
    int CarrierDetect() override { return 0x80; }
    int Dtr(int setting) override { return setting; }
    int Rts(int setting) override { return setting; }
    int Configure(long, int, int, int) override { return 0; }
    int TXFreeCount() override { return 0; }
    int RXUsedCount() override { return 0; }
    int RingIndicator() override { return 0; }
    int ClearToSend() override { return 0; }
    int DataSetReady() override { return 0; }
    int ParityErrorFlag(int) override { return 0; }
    int BreakDetectFlag(int) override { return 0; }
    int FramingErrorFlag(int) override { return 0; }
    int HardwareOverrunFlag(int) override { return 0; }

private:
    std::deque<uint8_t> m_echoes;
};

void Exchanges(CSmartcardTerminalAPI& reader) {
    unsigned char select[] = {0xC0, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
    unsigned char getResponse[] = {0xC0, 0xC0, 0x00, 0x00, 0x10};
    unsigned char response[300];
    unsigned char dad = 0;
    unsigned char sad = 2;
    // Each round offers less room, down to none at all. The largest, 258, must stay within the 300
    // bytes of response.
    for (const unsigned short room : {258, 4, 0}) {
        unsigned short lenr = room;
        reader.Data(&dad, &sad, sizeof select, select, &lenr, response);
        // The length is both room offered and size returned, so it is set again before the second
        // command.
        lenr = room;
        reader.SetNextLong();
        reader.Data(&dad, &sad, sizeof getResponse, getResponse, &lenr, response);
    }
    reader.IdentifyCard();
}

// These hooks are process-wide and must be in place before a reader is built, or it could open a
// real port and wait in real time.
void Setup() {
    setSerialTickSource(JumpingTicks);
    setReflex60TimingForTests({0, 0, 0, 0, 0, 0});
    setArgus210TimingForTests({0, 0});
    setReflex60PortMaker([] { return std::make_unique<FakeComPort>(); });
    SerialReader::SetPortMaker([](unsigned, const Settings&) { return std::make_unique<FakeSerialPort>(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static's initialiser runs Setup once, on the first input.
    static const bool ready = (Setup(), true);
    (void)ready;
    // The block below ends the first reader's life before the line is refilled, so it cannot
    // consume bytes meant for the second.
    g_line = {data, size};
    {
        CSCReaderReflex60 reflex(1);
        reflex.Init(0);
        Exchanges(reflex);
    }
    g_line = {data, size};
    {
        CSCReaderArgus210 argus(1);
        argus.Init(0);
        argus.SetProtocol(1ul);
        Exchanges(argus);
        // The line is not refilled here: the second protocol continues with whatever the first
        // left unread, on the same reader.
        argus.SetProtocol(0ul);
        Exchanges(argus);
    }
    return 0;
}
