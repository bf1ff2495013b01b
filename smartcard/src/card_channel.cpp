// Command APDUs through a reader's Data operation, and the card results of their status words.
#include "card_channel.h"

#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"
#include "secure_bytes.h"

#include <algorithm>
#include <cstring>

namespace corvane::smartcard {

// Builds command APDUs, sends them through the reader and turns the status words into card
// results. A CardCommand is filled by chained Add calls, CardChannel passes it to the reader's
// Data operation, and the CardAnswer that comes back is judged by ResultOf against a rule list.
// PIN lengths are checked before a command is built, because AddPin pads or cuts without
// complaint. Buffers that may have held a PIN or card data are wiped when they go.
int PinPairError(const unsigned char* proof, int proofLen, const unsigned char* newPin, int newLen) {
    // Tested first, so a missing new PIN gives SCT_E_SECOND_PIN even when the proof is bad too.
    if (!newPin || newLen == 0)
        return SCT_E_SECOND_PIN;
    if (!proof || !IsPinLength(proofLen) || !IsPinLength(newLen))
        return SCT_E_PIN_LENGTH;
    return SCT_OK;
}

int NewKeyError(const unsigned char* pin, int pinLen, const unsigned char* unblockPin, int unblockLen) {
    if (!pin || !IsPinLength(pinLen))
        return SCT_E_PIN_LENGTH;
    if (!unblockPin || unblockLen == 0)
        return SCT_E_NO_UNBLOCK_PIN;
    if (!IsPinLength(unblockLen))
        return SCT_E_PIN_LENGTH;
    return SCT_OK;
}

CardCommand::CardCommand(BYTE cla, BYTE ins, BYTE p1, BYTE p2) : m_bytes{cla, ins, p1, p2}, m_length(4) {}

CardCommand::CardCommand(std::initializer_list<BYTE> bytes) {
    Add(bytes.begin(), static_cast<int>(bytes.size()));
}

CardCommand::~CardCommand() {
    Wipe(m_bytes.data(), m_bytes.size());
}

CardCommand& CardCommand::Add(BYTE value) {
    return Add(&value, 1);
}

// Copies no more than the 260-byte buffer still has room for; the rest is dropped without a
// signal, and a negative count adds nothing.
CardCommand& CardCommand::Add(const BYTE* data, int count) {
    count = std::clamp(count, 0, static_cast<int>(m_bytes.size()) - m_length);
    if (count > 0)
        std::memcpy(m_bytes.data() + m_length, data, count);
    m_length = static_cast<unsigned short>(m_length + count);
    return *this;
}

// The PIN bytes 31 32 33 34 become 31 32 33 34 FF FF FF FF. A null PIN gives eight FF bytes, and
// bytes past the eighth are left out.
CardCommand& CardCommand::AddPin(const unsigned char* pin, int length) {
    BYTE field[kPinFieldLength];
    std::memset(field, 0xFF, sizeof field);
    if (pin && length > 0)
        std::memcpy(field, pin, std::min(length, kPinFieldLength));
    Add(field, kPinFieldLength);
    // The local field is a second copy of the PIN, which the destructor of CardCommand does not
    // reach.
    Wipe(field, sizeof field);
    return *this;
}

// With length 0 as well, an answer nobody filled is not Ok(), so ResultOf gives its fallback.
CardAnswer::CardAnswer() : result(SC_E_UNKNOWN_ERROR) {}

CardAnswer::~CardAnswer() {
    Wipe(bytes.data(), bytes.size());
}

bool CardAnswer::Word(int offset, int* value) const {
    // DataLength leaves out the status word, so SW1 and SW2 can't be taken for data: offset 2
    // needs four data bytes.
    if (offset < 0 || DataLength() < offset + 2)
        return false;
    *value = bytes[offset] << 8 | bytes[offset + 1];
    return true;
}

int ResultOf(const CardAnswer& answer, std::initializer_list<StatusRule> rules, int otherwise) {
    if (!answer.Ok())
        return otherwise;
    const WORD status = answer.Status();
    for (const StatusRule& rule : rules) {
        // The mask is applied to the answer only, so a rule's status must have zeros where its
        // mask has. With mask FF00, 63C2 becomes 6300 and matches kSwWrongPin.
        if ((status & rule.mask) == rule.status)
            return rule.result;
    }
    return otherwise;
}

int WriteResult(const CardAnswer& answer) {
    return ResultOf(answer,
                    {{kSwOk, SCT_OK},
                     {kSwAccessDenied, SCT_E_ACCESS_DENIED},
                     {kSwFileFull, SCT_E_NO_ROOM},
                     {kSwMemoryFailure, SCT_E_NO_ROOM}},
                    SCT_E_FAILED);
}

int CreateResult(const CardAnswer& answer) {
    return answer.Is(kSwDataRefused) ? SCT_E_DATA_REFUSED : WriteResult(answer);
}

CardAnswer CardChannel::Send(const CardCommand& command, unsigned short expected) {
    CardAnswer answer;
    unsigned char dad = 0;
    unsigned char sad = 2;
    const unsigned short offered = std::min(expected, kAnswerCapacity);
    // The length goes in as the room offered and comes back as the count received.
    answer.length = offered;
    answer.result = m_reader->Data(&dad, &sad, command.Length(), const_cast<BYTE*>(command.Bytes()),
                                   &answer.length, answer.bytes.data());
    // A reader that reports more bytes than it was offered has not delivered a usable answer.
    if (answer.result != SC_READER_OK || answer.length > offered)
        answer.length = 0;
    return answer;
}

CardAnswer CardChannel::SendLong(const CardCommand& command) {
    // The announcement has to reach the reader ahead of the command it is about.
    m_reader->SetNextLong();
    return Send(command);
}

CardAnswer CardChannel::Select(WORD fileId, BYTE p2, unsigned short expected) {
    CardCommand command(m_cla, 0xA4, 0x00, p2);
    command.Add(2).Add(High(fileId)).Add(Low(fileId));
    return Send(command, expected);
}

CardAnswer CardChannel::GetResponse(BYTE length) {
    // A length byte of 0 stands for 256 data bytes, so 258 bytes are offered with the status word.
    const unsigned short expected = length == 0 ? 256 : length;
    return Send(CardCommand(m_cla, 0xC0, 0x00, 0x00).Add(length), static_cast<unsigned short>(expected + 2));
}

CardAnswer CardChannel::ReadBinary(int offset, int length) {
    return Send(CardCommand(m_cla, 0xB0, High(offset), Low(offset)).Add(Low(length)),
                static_cast<unsigned short>(length + 2));
}

// The length travels in one byte and the buffer holds 255 data bytes, so a caller must split
// longer data.
CardAnswer CardChannel::UpdateBinary(int offset, const BYTE* data, int length) {
    CardCommand command(m_cla, 0xD6, High(offset), Low(offset));
    command.Add(Low(length)).Add(data, length);
    return Send(command);
}

} // namespace corvane::smartcard
