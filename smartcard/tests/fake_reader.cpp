/*
 * Passes each command straight to the card model and cuts the answer to the caller's buffer, first
 * noting the long flag and buffer size so that tests can check them, even for an exchange made to
 * fail.
 */
#include "fake_reader.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

FakeReader::FakeReader(corvane::vcard::CardModel& card) : CSmartcardTerminalAPI(0), m_card(card) {}

void FakeReader::PowerOn() {
    const auto atr = m_card.Atr();
    m_atrLength = static_cast<USHORT>(std::min(atr.size(), sizeof m_atr));
    std::memcpy(m_atr, atr.data(), m_atrLength);
    m_card.Reset();
}

LONG FakeReader::Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
                      unsigned short* lenr, unsigned char* response) {
    EXPECT_EQ(*dad, 0);
    EXPECT_EQ(*sad, 2);
    longExchanges.push_back(IsNextLong());
    ClearNextLong();
    offered.push_back(*lenr);
    if (failExchange == 0) {
        // Going back to -1 makes the failure happen once: 3 lets three exchanges through, fails
        // the fourth and leaves later ones alone.
        failExchange = -1;
        std::memset(response, 0x90, *lenr);
        return failure;
    }
    if (failExchange > 0)
        --failExchange;
    const auto answer = m_card.Transmit({command, lenc});
    *lenr = static_cast<unsigned short>(std::min<size_t>(answer.size(), *lenr));
    std::copy_n(answer.begin(), *lenr, response);
    return 0;
}
