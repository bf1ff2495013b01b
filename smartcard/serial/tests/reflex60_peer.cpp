/*
 * Plays a Reflex 60 reader at the far end of a line as a state machine driven by one received byte
 * at a time. From Idle, a byte asks for the name, starts the parameters, or opens a reset or a
 * card command, and each of these paths leads back to Idle. Replies are built under the mutex from
 * the virtual card or from what the test has set, then sent after it is released. A card command
 * gets two sends: the acknowledgement, then the answer after the set delay.
 */
#include "reflex60_peer.h"

#include <thread>

using corvane::serialline::LinePeer;
using corvane::vcard::Bytes;

namespace {

constexpr uint8_t kAcknowledge = 0x62;
constexpr uint8_t kRefuse = 0x63;
constexpr size_t kParameterCount = 6;

} // namespace

Reflex60Peer::Reflex60Peer(const corvane::serialline::PseudoTerminal& line, corvane::vcard::CardModel& card)
    : m_card(card), m_peer(std::make_unique<LinePeer>(line, [this](uint8_t byte) { OnByte(byte); })) {}

void Reflex60Peer::SetCard(bool in) {
    std::lock_guard lock(m_mutex);
    m_cardIn = in;
}

void Reflex60Peer::RefuseParameter(int index) {
    std::lock_guard lock(m_mutex);
    m_refusedParameter = index;
}

void Reflex60Peer::AnswerNextCommandWith(Bytes bytes) {
    std::lock_guard lock(m_mutex);
    m_nextAnswer = std::move(bytes);
}

void Reflex60Peer::DelayAnswers(std::chrono::milliseconds delay) {
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

// The length goes in two bytes, high byte first: 258 bytes of data give 01 02 after the type.
Bytes Reflex60Peer::DataPacket(const Bytes& data, uint8_t type) {
    Bytes packet{type, uint8_t(data.size() >> 8), uint8_t(data.size() & 0xFF)};
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

// Called with the mutex held, from OnByte; the ATR travels as a data packet behind the leading
// 0x65.
Bytes Reflex60Peer::CardInPacket() const {
    Bytes packet{0x65};
    const Bytes atr = DataPacket(m_card.Atr());
    packet.insert(packet.end(), atr.begin(), atr.end());
    return packet;
}

// The reader's answer to one parameter byte; after the last or a refused one the reader is idle again.
Bytes Reflex60Peer::AnswerParameter() {
    const uint8_t answer = m_parameterIndex == m_refusedParameter ? kRefuse : kAcknowledge;
    // The index moves on even for a refusal, but 0x61 sets it back to 0 before the next round.
    if (++m_parameterIndex == kParameterCount || answer == kRefuse)
        m_state = State::Idle;
    return {answer};
}

void Reflex60Peer::OnByte(uint8_t byte) {
    std::unique_lock lock(m_mutex);
    Bytes reply;
    Bytes answer;
    std::chrono::milliseconds delay{0};
    switch (m_state) {
    case State::Idle:
        if (byte == 0x60) {
            reply = {0x60, 'R', 'e', 'f', 'l', 'e', 'x', ' ', '6', '0', ' ', 'v', '1', '.', '0', '0', 0};
            if (m_cardIn) {
                const Bytes cardIn = CardInPacket();
                reply.insert(reply.end(), cardIn.begin(), cardIn.end());
            }
        } else if (byte == 0x61) {
            m_parameterIndex = 0;
            m_state = State::Parameters;
            // The opening 0x61 is itself answered as index 0, so five more bytes complete the six,
            // and refusing index 0 ends the round at once.
            reply = AnswerParameter();
        } else if (byte == 0x64) {
            m_state = State::ResetSecond;
        } else if (byte == 0x67) {
            m_state = State::CommandZero;
        }
        break;
    case State::Parameters:
        reply = AnswerParameter();
        break;
    case State::ResetSecond:
        m_state = State::Idle;
        // Any other second byte, or an empty reader, gets no reply, and the state is Idle again
        // either way.
        if (byte == 0x65 && m_cardIn) {
            m_card.Reset();
            reply = CardInPacket();
        }
        break;
    // This byte is skipped whatever its value; the one after it is the length.
    case State::CommandZero:
        m_state = State::CommandLength;
        break;
    case State::CommandLength:
        m_commandLength = byte;
        m_command.clear();
        // A length of zero returns to Idle without an acknowledgement, as no body byte would come
        // to finish the command.
        m_state = byte ? State::CommandBody : State::Idle;
        break;
    case State::CommandBody:
        m_command.push_back(byte);
        if (m_command.size() < m_commandLength)
            break;
        m_state = State::Idle;
        reply = {kAcknowledge};
        // A set answer replaces the card's, so the card does not run that command. It serves once;
        // if it is empty, the acknowledgement is followed by silence.
        answer = m_nextAnswer ? *m_nextAnswer : DataPacket(m_card.Transmit(m_command));
        m_nextAnswer.reset();
        delay = m_delay;
        break;
    }
    lock.unlock();
    m_peer->Send(reply);
    if (answer.empty())
        return;
    // Sleeping after the unlock lets the test change settings meanwhile; the delay was copied
    // under the lock.
    std::this_thread::sleep_for(delay);
    m_peer->Send(answer);
}
