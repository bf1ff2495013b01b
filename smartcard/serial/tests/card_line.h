// The card's I/O line behind an Argus 210 reader, played on a pseudo-terminal: every byte the port sends
// comes back as an echo; an RTS pulse resets the card, which then sends its ATR; commands are answered the
// T=0 way (the INS byte as procedure byte, then data and status) from the virtual card. The port's
// carrier-detect, RTS and DTR lines, which a pseudo-terminal lacks, are served through PeerPort.
#pragma once

#include "corvane/serialline/line_peer.h"
#include "corvane/vcard/card_model.h"
#include "serial_reader.h"
#include "windows_port.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CardLine {
public:
    CardLine(const corvane::serialline::PseudoTerminal& line, corvane::vcard::CardModel& card);

    void SetCarrier(bool on);
    bool Carrier() const;
    // RTS going off after it was on ends a reset pulse.
    void OnRts(int setting);
    void OnDtr(int setting);

    // Sent after a reset in place of the card's own ATR.
    void SetAnswerToReset(corvane::vcard::Bytes answer);
    // The card refuses commands with this INS at once: `status` in place of the procedure byte.
    void RefuseAtHeader(uint8_t ins, corvane::vcard::Bytes status);
    // Every echo differs from the byte sent.
    void SetWrongEcho(bool wrong);

    std::vector<int> RtsHistory() const;
    std::vector<int> DtrHistory() const;
    corvane::vcard::Bytes Received() const { return m_peer->Received(); }
    bool AwaitReceived(size_t count) const { return m_peer->AwaitReceived(count); }
    bool AwaitAnswered(size_t count) const { return m_peer->AwaitAnswered(count); }

private:
    void OnByte(uint8_t byte);
    void Answer(const corvane::vcard::Bytes& command);

    corvane::vcard::CardModel& m_card;
    mutable std::mutex m_mutex;
    bool m_carrier = true;
    int m_rts = -1;
    std::vector<int> m_rtsHistory;
    std::vector<int> m_dtrHistory;
    std::optional<corvane::vcard::Bytes> m_answerToReset;
    std::map<uint8_t, corvane::vcard::Bytes> m_refusals;
    bool m_wrongEcho = false;
    corvane::vcard::Bytes m_command; // the command received so far
    size_t m_expected = 5;           // its length once complete
    std::unique_ptr<corvane::serialline::LinePeer> m_peer;
};

// A Windows port on the pseudo-terminal whose modem lines the card line serves.
class PeerPort : public WindowsPort {
public:
    PeerPort(unsigned port, const Settings& settings, CardLine& line);

    int CarrierDetect() override;
    int Rts(int setting) override;
    int Dtr(int setting) override;

private:
    CardLine& m_line;
};

// Makes every serial reader's port a PeerPort on `line`, remembering the settings it was asked for.
SerialPortMaker PeerPortMaker(CardLine& line, Settings* asked = nullptr);
