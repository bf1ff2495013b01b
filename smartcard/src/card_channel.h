// What every card class shares: a command APDU and the card's answer through a reader's Data operation, PIN
// fields, status words and the card results they give.
#pragma once

#include "corvane/base/types.h"

#include <array>
#include <initializer_list>

class CSmartcardTerminalAPI;

namespace corvane::smartcard {

// Largest answer a short APDU can bring: 256 data bytes and the status word.
inline constexpr unsigned short kAnswerCapacity = 258;
inline constexpr int kPinFieldLength = 8;

inline constexpr WORD kSwOk = 0x9000;
inline constexpr WORD kSwWrongPin = 0x6300;
inline constexpr WORD kSwMemoryFailure = 0x6581;
inline constexpr WORD kSwPinUnusable = 0x6981;
inline constexpr WORD kSwAccessDenied = 0x6982;
inline constexpr WORD kSwPinBlocked = 0x6983;
inline constexpr WORD kSwConditionsNotMet = 0x6985;
inline constexpr WORD kSwDataRefused = 0x6A80;
inline constexpr WORD kSwFileFull = 0x6A84;
inline constexpr WORD kSwKeyNotFound = 0x6A88;

inline BYTE High(int value) {
    return static_cast<BYTE>((value >> 8) & 0xFF);
}
inline BYTE Low(int value) {
    return static_cast<BYTE>(value & 0xFF);
}

// The PIN lengths a card with an 8-byte PIN field takes when it also sets a floor of 4.
inline bool IsPinLength(int length) {
    return length >= 4 && length <= kPinFieldLength;
}

// The checks before a PIN replaces another (CHANGE or UNBLOCK): the second PIN missing gives
// SCT_E_SECOND_PIN, either length outside 4 to kPinFieldLength SCT_E_PIN_LENGTH; 0 when both may be sent.
int PinPairError(const unsigned char* proof, int proofLen, const unsigned char* newPin, int newLen);
// The checks before a card holder PIN and its unblock PIN are created: SCT_E_PIN_LENGTH for the PIN's length,
// SCT_E_NO_UNBLOCK_PIN for a missing unblock PIN, SCT_E_PIN_LENGTH for its length; 0 when both may be sent.
int NewKeyError(const unsigned char* pin, int pinLen, const unsigned char* unblockPin, int unblockLen);

// A command APDU buffer that is wiped when it goes, since some carry PINs.
class CardCommand {
public:
    CardCommand(BYTE cla, BYTE ins, BYTE p1, BYTE p2);
    // A command given whole, as the card classes keep their fixed commands.
    CardCommand(std::initializer_list<BYTE> bytes);
    ~CardCommand();
    CardCommand(const CardCommand&) = delete;
    CardCommand& operator=(const CardCommand&) = delete;

    CardCommand& Add(BYTE value);
    CardCommand& Add(const BYTE* data, int count);
    // A PIN as the card wants it: the PIN, then FF bytes up to eight.
    CardCommand& AddPin(const unsigned char* pin, int length);

    const BYTE* Bytes() const { return m_bytes.data(); }
    unsigned short Length() const { return m_length; }

private:
    std::array<BYTE, 5 + 255> m_bytes{};
    unsigned short m_length = 0;
};

// The card's answer to one command: the reader's result and the bytes, the status word last.
struct CardAnswer {
    LONG result;
    unsigned short length = 0;
    std::array<BYTE, kAnswerCapacity> bytes{};

    CardAnswer();
    ~CardAnswer();
    CardAnswer(const CardAnswer& other) = default;
    CardAnswer& operator=(const CardAnswer& other) = default;

    // A usable answer: the reader delivered it and it holds at least the status word.
    bool Ok() const { return result == 0 && length >= 2 && length <= bytes.size(); }
    WORD Status() const { return Ok() ? static_cast<WORD>(bytes[length - 2] << 8 | bytes[length - 1]) : 0; }
    bool Is(WORD status) const { return Ok() && Status() == status; }
    // SW1 = 61: the card holds an answer of SW2 bytes for GET RESPONSE.
    bool HasResponse() const { return Ok() && bytes[length - 2] == 0x61; }
    BYTE PendingLength() const { return Ok() ? bytes[length - 1] : 0; }
    int DataLength() const { return Ok() ? length - 2 : 0; }
    // Data bytes at and after offset, as one big-endian 16-bit value; only when the card sent them.
    bool Word(int offset, int* value) const;
};

// A status word, or a group of them under a mask (63xx), and the card result it gives.
struct StatusRule {
    WORD status;
    int result;
    WORD mask = 0xFFFF;
};

// The result of the first rule the answer's status word matches; `otherwise` for any other status, and for a
// failed exchange or an answer without a status word.
int ResultOf(const CardAnswer& answer, std::initializer_list<StatusRule> rules, int otherwise);

// The card result of writing a file, a record or a key: kSwOk gives SCT_OK, kSwAccessDenied
// SCT_E_ACCESS_DENIED, kSwFileFull or kSwMemoryFailure SCT_E_NO_ROOM, anything else SCT_E_FAILED.
int WriteResult(const CardAnswer& answer);
// The same for creating a file, where kSwDataRefused gives SCT_E_DATA_REFUSED.
int CreateResult(const CardAnswer& answer);

// Commands to the card (dad 0) from the host (sad 2) through one reader, with the class byte of the card's
// ISO commands.
class CardChannel {
public:
    CardChannel(CSmartcardTerminalAPI* reader, BYTE cla) : m_reader(reader), m_cla(cla) {}

    // Offers `expected` answer bytes (at most kAnswerCapacity); a failed exchange leaves no bytes.
    CardAnswer Send(const CardCommand& command, unsigned short expected = 2);
    // The same, announced to the reader as a long one (key or file creation).
    CardAnswer SendLong(const CardCommand& command);

    CardAnswer Select(WORD fileId, BYTE p2 = 0x00, unsigned short expected = 2);
    // GET RESPONSE for the xx of a 61xx answer.
    CardAnswer GetResponse(BYTE length);
    CardAnswer ReadBinary(int offset, int length);
    CardAnswer UpdateBinary(int offset, const BYTE* data, int length);

private:
    CSmartcardTerminalAPI* m_reader;
    BYTE m_cla;
};

} // namespace corvane::smartcard
