/*
 * Plays a card and its line for a port under test. Bytes from the port reach OnByte, which echoes
 * them, collects a command and passes it to the virtual card once its length is complete. Modem
 * line changes arrive separately, through PeerPort, and the end of an RTS pulse restarts the card
 * and the command being collected. One mutex guards the state that the test and the line share,
 * and it is released before anything is sent.
 */
#include "card_line.h"

using corvane::serialline::LinePeer;
using corvane::vcard::Bytes;

namespace {

// Commands whose P3 is the length of the answer, not of data sent.
bool SendsData(uint8_t ins) {
    return ins == 0xB0 || ins == 0xB2 || ins == 0xC0 || ins == 0xCA;
}

} // namespace

CardLine::CardLine(const corvane::serialline::PseudoTerminal& line, corvane::vcard::CardModel& card)
    : m_card(card), m_peer(std::make_unique<LinePeer>(line, [this](uint8_t byte) { OnByte(byte); })) {}

void CardLine::SetCarrier(bool on) {
    std::lock_guard lock(m_mutex);
    m_carrier = on;
}

bool CardLine::Carrier() const {
    std::lock_guard lock(m_mutex);
    return m_carrier;
}

void CardLine::OnRts(int setting) {
    std::unique_lock lock(m_mutex);
    m_rtsHistory.push_back(setting);
    // The last setting must have been 1: m_rts starts at -1, so a first call with 0 goes into the
    // history but resets nothing.
    const bool pulseEnds = m_rts == 1 && setting == 0;
    m_rts = setting;
    if (!pulseEnds || !m_carrier)
        return;
    m_card.Reset();
    // Bytes of an unfinished command are dropped, or the next header would be counted from the
    // wrong place.
    m_command.clear();
    m_expected = 5;
    const Bytes answer = m_answerToReset.value_or(m_card.Atr());
    lock.unlock();
    m_peer->Send(answer);
}

void CardLine::OnDtr(int setting) {
    std::lock_guard lock(m_mutex);
    m_dtrHistory.push_back(setting);
}

void CardLine::SetAnswerToReset(Bytes answer) {
    std::lock_guard lock(m_mutex);
    m_answerToReset = std::move(answer);
}

void CardLine::RefuseAtHeader(uint8_t ins, Bytes status) {
    std::lock_guard lock(m_mutex);
    m_refusals[ins] = std::move(status);
}

void CardLine::SetWrongEcho(bool wrong) {
    std::lock_guard lock(m_mutex);
    m_wrongEcho = wrong;
}

std::vector<int> CardLine::RtsHistory() const {
    std::lock_guard lock(m_mutex);
    return m_rtsHistory;
}

std::vector<int> CardLine::DtrHistory() const {
    std::lock_guard lock(m_mutex);
    return m_dtrHistory;
}

void CardLine::OnByte(uint8_t byte) {
    std::unique_lock lock(m_mutex);
    // Only the echo is inverted, 0x55 coming back as 0xAA; the command keeps the byte as it was
    // received.
    const uint8_t echo = m_wrongEcho ? uint8_t(byte ^ 0xFF) : byte;
    m_command.push_back(byte);
    Bytes reply{echo};
    if (m_command.size() == 5) {
        const uint8_t ins = m_command[1];
        const uint8_t p3 = m_command[4];
        // A refused command ends at its header: the status follows the echo, and m_expected is
        // still 5 for the next one.
        if (const auto refusal = m_refusals.find(ins); refusal != m_refusals.end()) {
            reply.insert(reply.end(), refusal->second.begin(), refusal->second.end());
            m_command.clear();
        } else {
            reply.push_back(ins);
            // For C0 A4 00 00 02 the length becomes 7, so two data bytes are awaited; for C0 C0 00
            // 00 10 it stays 5 and the command is complete at once.
            m_expected = SendsData(ins) ? 5 : 5 + size_t(p3);
        }
    }
    const bool complete = m_command.size() >= 5 && m_command.size() == m_expected;
    const Bytes command = complete ? m_command : Bytes{};
    if (complete) {
        m_command.clear();
        m_expected = 5;
    }
    lock.unlock();
    // The echo and procedure byte must go out before the card's answer, as the reader takes them
    // in that order.
    m_peer->Send(reply);
    if (complete)
        m_peer->Send(m_card.Transmit(command));
}

PeerPort::PeerPort(unsigned port, const Settings& s, CardLine& line)
    : WindowsPort(port, s.BaudRate, s.Parity, s.WordLength, s.StopBits, s.Dtr, s.Rts, s.XonXoff, s.RtsCts,
                  s.DtrDsr),
      m_line(line) {}

// An error of the real port is passed on; otherwise its own carrier state is ignored in favour of
// the card line's.
int PeerPort::CarrierDetect() {
    const int status = WindowsPort::CarrierDetect();
    return status < 0 ? status : (m_line.Carrier() ? 0x80 : 0);
}

int PeerPort::Rts(int setting) {
    const int result = WindowsPort::Rts(setting);
    // A setting of -1 only asks for the state, so it neither enters the history nor ends a pulse.
    if (setting != -1)
        m_line.OnRts(setting);
    return result;
}

int PeerPort::Dtr(int setting) {
    const int result = WindowsPort::Dtr(setting);
    if (setting != -1)
        m_line.OnDtr(setting);
    return result;
}

SerialPortMaker PeerPortMaker(CardLine& line, Settings* asked) {
    // The line is held by reference and `asked` as a pointer, so both must outlive the maker, and
    // the line also the ports made. Each new port overwrites the settings remembered before.
    return [&line, asked](unsigned port, const Settings& settings) -> std::unique_ptr<RS232> {
        if (asked)
            *asked = settings;
        return std::make_unique<PeerPort>(port, settings, line);
    };
}
