// The virtual reader's framing around the card model.
#include "corvane/vcard/vpcd_link.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::vcard {

namespace {

constexpr uint8_t kPowerOff = 0x00;
constexpr uint8_t kPowerOn = 0x01;
constexpr uint8_t kReset = 0x02;
constexpr uint8_t kAtrRequest = 0x04;

// A stream socket may deliver fewer bytes than asked for, so this loops until all have come. A
// closed connection or an error gives false; a length of 0 succeeds without reading.
bool ReadExactly(int socket, uint8_t* bytes, size_t length) {
    while (length > 0) {
        const ssize_t got = recv(socket, bytes, length, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

// The payload follows its length in two bytes, high byte first: 258 bytes are announced as 01 02.
// The length field limits a payload to 65535 bytes.
bool SendFrame(int socket, const Bytes& payload) {
    Bytes frame{static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size() & 0xFF)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t put = send(socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        sent += static_cast<size_t>(put);
    }
    return true;
}

} // namespace

VpcdLink::VpcdLink(CardModel& card, int socket) : m_card(card), m_socket(socket) {
    // The thread starts in the body, when the card and the socket that Serve uses are already set.
    m_thread = std::thread([this] { Serve(); });
}

VpcdLink::~VpcdLink() {
    // The shutdown wakes a recv blocked in Serve, so that the join can finish. The socket is
    // closed only afterwards, since its number could otherwise be reused while the thread still
    // reads from it.
    shutdown(m_socket, SHUT_RDWR);
    m_thread.join();
    close(m_socket);
}

void VpcdLink::Serve() {
    for (;;) {
        uint8_t header[2];
        if (!ReadExactly(m_socket, header, sizeof header))
            return;
        Bytes message(static_cast<size_t>(header[0] << 8 | header[1]));
        if (!ReadExactly(m_socket, message.data(), message.size()))
            return;
        // A message of exactly one byte is a control code; any other length goes to the card as a
        // command.
        if (message.size() != 1) {
            if (!SendFrame(m_socket, m_card.Transmit(message)))
                return;
            continue;
        }
        switch (message[0]) {
        case kPowerOn:
        case kReset:
            m_card.Reset();
            break;
        case kAtrRequest:
            if (!SendFrame(m_socket, m_card.Atr()))
                return;
            break;
        // Power-off changes nothing in the card model, since the next power-on resets it anyway.
        case kPowerOff:
        default:
            break;
        }
    }
}

} // namespace corvane::vcard
