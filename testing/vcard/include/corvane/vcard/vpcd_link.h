// A card in vsmartcard's virtual reader: serves a CardModel over a connected socket in the reader's framing
// (a 2-byte big-endian length, then the bytes; one-byte messages are power off 00, power on 01, reset 02 and
// ATR request 04). The card is in the reader while the link lives; destroying it pulls the card.
#pragma once

#include "corvane/vcard/card_model.h"

#include <thread>

namespace corvane::vcard {

class VpcdLink {
public:
    // Takes ownership of the connected socket.
    VpcdLink(CardModel& card, int socket);
    ~VpcdLink();
    VpcdLink(const VpcdLink&) = delete;
    VpcdLink& operator=(const VpcdLink&) = delete;

private:
    void Serve();

    CardModel& m_card;
    int m_socket;
    std::thread m_thread;
};

} // namespace corvane::vcard
