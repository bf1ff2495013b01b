// An in-process reader holding the virtual card model: the card classes' commands go straight to the model.
#pragma once

#include "corvane/smartcard/terminal_api.h"
#include "corvane/vcard/card_model.h"

#include <vector>

class FakeReader : public CSmartcardTerminalAPI {
public:
    explicit FakeReader(corvane::vcard::CardModel& card);

    LONG GetID() override { return 99; }
    LONG Init(unsigned short) override { return 0; }
    LONG Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
              unsigned short* lenr, unsigned char* response) override;
    LONG Close() override { return 0; }
    LONG IsCardInserted() override { return inserted ? 1 : 0; }

    // Loads the card's ATR as a reader does at power-on.
    void PowerOn();

    bool inserted = true;
    // The exchange with this index (0 = the next one) fails with `failure` after filling the response
    // buffer with junk; -1: none fails.
    int failExchange = -1;
    LONG failure = static_cast<LONG>(0x80100013u);
    // Whether each exchange so far was announced as a long one.
    std::vector<bool> longExchanges;
    // The response buffer sizes offered by the card class, one per exchange.
    std::vector<unsigned short> offered;

private:
    corvane::vcard::CardModel& m_card;
};
