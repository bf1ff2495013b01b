// A Reflex 60 reader on the far end of a pseudo-terminal, holding the virtual card: it answers the host's
// hello, parameter, reset and command bytes with the reader's packets, and can be told to answer otherwise.
#pragma once

#include "corvane/serialline/line_peer.h"
#include "corvane/vcard/card_model.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

class Reflex60Peer {
public:
    Reflex60Peer(const corvane::serialline::PseudoTerminal& line, corvane::vcard::CardModel& card);

    // Whether a card is in the reader.
    void SetCard(bool in);
    // The parameter byte with this index (from 0) is refused with 63.
    void RefuseParameter(int index);
    // The next command is acknowledged and then answered with exactly these bytes in place of its 64 packet.
    void AnswerNextCommandWith(corvane::vcard::Bytes bytes);
    // Answers to commands (the 64 packets) come this much later.
    void DelayAnswers(std::chrono::milliseconds delay);

    corvane::vcard::Bytes Received() const { return m_peer->Received(); }
    bool AwaitReceived(size_t count) const { return m_peer->AwaitReceived(count); }
    bool AwaitAnswered(size_t count) const { return m_peer->AwaitAnswered(count); }

    // The 64 packet of `data`.
    static corvane::vcard::Bytes DataPacket(const corvane::vcard::Bytes& data, uint8_t type = 0x64);

private:
    void OnByte(uint8_t byte);
    corvane::vcard::Bytes CardInPacket() const;
    corvane::vcard::Bytes AnswerParameter();

    enum class State { Idle, Parameters, ResetSecond, CommandZero, CommandLength, CommandBody };

    corvane::vcard::CardModel& m_card;
    std::mutex m_mutex;
    bool m_cardIn = true;
    int m_refusedParameter = -1;
    std::optional<corvane::vcard::Bytes> m_nextAnswer;
    std::chrono::milliseconds m_delay{0};
    State m_state = State::Idle;
    int m_parameterIndex = 0;
    size_t m_commandLength = 0;
    corvane::vcard::Bytes m_command;
    std::unique_ptr<corvane::serialline::LinePeer> m_peer;
};
