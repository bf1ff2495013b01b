// Feeds arbitrary answers to the card classes: the input is a sequence of answers, each a length byte and
// that many bytes (a length byte of FF makes the reader fail that exchange). When the input runs out, every
// exchange fails. Each card family, and Starcos under either protocol, plays the same input from its start.
#include "corvane/smartcard/card_multiflex.h"
#include "corvane/smartcard/card_payflex.h"
#include "corvane/smartcard/card_starcos.h"
#include "corvane/smartcard/terminal_api.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr LONG kCommunicationError = static_cast<LONG>(0x80100013u);

class ScriptedReader : public CSmartcardTerminalAPI {
public:
    ScriptedReader(const uint8_t* data, size_t size, unsigned long protocol)
        : CSmartcardTerminalAPI(0), m_data(data), m_left(size) {
        SetProtocol(protocol);
    }
    LONG GetID() override { return 0; }
    LONG Init(unsigned short) override { return 0; }
    LONG Close() override { return 0; }

    // Behaves as a reader must: never more bytes than the caller's buffer holds.
    LONG Data(unsigned char*, unsigned char*, unsigned short, unsigned char*, unsigned short* lenr,
              unsigned char* response) override {
        if (m_left == 0 || m_data[0] == 0xFF) {
            Skip(m_left ? 1 : 0);
            return kCommunicationError;
        }
        const size_t length = std::min<size_t>(m_data[0], m_left - 1);
        Skip(1);
        *lenr = static_cast<unsigned short>(std::min<size_t>(length, *lenr));
        std::memcpy(response, m_data, *lenr);
        Skip(length);
        return 0;
    }

private:
    void Skip(size_t count) {
        m_data += count;
        m_left -= count;
    }

    const uint8_t* m_data;
    size_t m_left;
};

// Every operation of a card, in an order that reaches the deeper ones when the answers allow.
void Exercise(CSmartcardTokenAPI& card) {
    const unsigned char pin[] = {'1', '2', '3', '4'};
    const unsigned char unblock[] = {'8', '7', '6', '5', '4', '3', '2', '1'};
    char serial[64];
    unsigned char keybook[300] = {};
    unsigned char format[8] = {};
    card.GetSerial(serial, sizeof serial);
    card.GetCardFreeSpace();
    card.OstrelSetup(1000, pin, 4, unblock, 8);
    card.CreateKey(pin, 4, unblock, 8);
    card.Verify(0, pin, 4);
    card.GetMaxKeybookSize();
    card.WriteKeybookData(keybook, 70, nullptr);
    card.ReadKeybookData(keybook, sizeof keybook, nullptr);
    card.WriteFormatData(format, 8);
    card.ReadFormatData(format, 8);
    card.ChangeKey(pin, 4, unblock, 8);
    card.UnblockKey(unblock, 8, pin, 4);
    card.RemoveOstrelSetup();
}

template <class Card> void Play(const uint8_t* data, size_t size, unsigned long protocol) {
    ScriptedReader reader(data, size, protocol);
    Card card(&reader);
    Exercise(card);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Play<CSCTMultiflex>(data, size, 0);
    Play<CSCTPayflex>(data, size, 0);
    Play<CSCTStarcos>(data, size, 0);
    Play<CSCTStarcos>(data, size, 1);
    return 0;
}
