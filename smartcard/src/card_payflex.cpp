// Payflex cards: serial number, card holder PIN and the format block, as command APDUs through the reader's
// Data operation. Every file is selected by id and answers 9000, except the format file, whose selection the
// card answers with 61xx.
#include "corvane/smartcard/card_payflex.h"

#include "card_channel.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"

#include <cstring>

using namespace corvane::smartcard;

namespace {

constexpr BYTE kClass = 0x00;
constexpr WORD kMasterFile = 0x3F00;
constexpr WORD kSerialFile = 0x0002;
constexpr WORD kPinFile = 0x0000;
constexpr WORD kFormatFile = 0xA002;
constexpr int kFormatLength = 8;
// A record of 8 data bytes and the status word.
constexpr unsigned short kRecordAnswer = 10;

// The PIN field bounds a PIN from above only: 0 to 8 bytes are sent, padded with FF.
bool FitsPinField(const unsigned char* pin, int length) {
    return length >= 0 && length <= kPinFieldLength && (pin || length == 0);
}

// READ RECORD 1 of the selected file: its 8 bytes and the status word.
CardAnswer ReadFirstRecord(CardChannel card) {
    return card.Send({kClass, 0xB2, 0x01, 0x04, 0x08}, kRecordAnswer);
}

} // namespace

CSCTPayflex::CSCTPayflex(CSmartcardTerminalAPI* reader) : CSCTCard(reader) {}

CSCTPayflex::CSCTPayflex(const CSCTPayflex& other) = default;

CSCTPayflex& CSCTPayflex::operator=(const CSCTPayflex& other) = default;

CSCTPayflex::~CSCTPayflex() = default;

unsigned long CSCTPayflex::GetFlags() {
    return SCT_CAP_FORMAT_BLOCK | SCT_CAP_FORMAT_IN_MASTER_FILE | SCT_CAP_SERIAL | SCT_CAP_VERIFY_PIN |
           SCT_CAP_CHANGE_PIN | SCT_CAP_UNBLOCK_PIN;
}

// The card keeps no directory of the suite and no keybook: these answer at once.
int CSCTPayflex::GetCardFreeSpace() {
    return SCT_E_NOT_READ;
}

int CSCTPayflex::OstrelSetup(int, const unsigned char*, int, const unsigned char*, int) {
    return 1;
}

int CSCTPayflex::RemoveOstrelSetup() {
    return 1;
}

int CSCTPayflex::GetMaxKeybookSize() {
    return 0;
}

int CSCTPayflex::WriteKeybookData(const unsigned char*, int, SmartcardProgressProc) {
    return 0;
}

int CSCTPayflex::ReadKeybookData(unsigned char*, int, SmartcardProgressProc) {
    return 0;
}

CardChannel CSCTPayflex::Card() {
    return CardChannel(m_reader, kClass);
}

int CSCTPayflex::GotoRoot() {
    return Card().Select(kMasterFile).Is(kSwOk) ? 0 : 1;
}

int CSCTPayflex::GetSerial(char* buffer, int size) {
    if (!buffer || size < 8)
        return 0;
    buffer[0] = 0;
    if (!m_reader || GotoRoot() != 0)
        return SCT_E_NO_ROOT;
    if (!Card().Select(kSerialFile).Is(kSwOk))
        return SCT_E_NOT_READ;
    const CardAnswer serial = ReadFirstRecord(Card());
    if (!serial.Is(kSwOk) || serial.DataLength() < 8)
        return SCT_E_NOT_READ;
    std::memcpy(buffer, serial.bytes.data(), 8);
    return 8;
}

int CSCTPayflex::Verify(int which, const unsigned char* pin, int pinLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!FitsPinField(pin, pinLen))
        return SCT_E_PIN_LENGTH;
    GotoRoot();
    CardCommand command(kClass, 0x20, 0x00, which == 0 ? 0x10 : 0x00);
    command.Add(kPinFieldLength).AddPin(pin, pinLen);
    return ResultOf(
        Card().Send(command),
        {{kSwPinBlocked, SCT_E_PIN_BLOCKED}, {kSwPinUnusable, SCT_E_PIN_UNUSABLE}, {kSwOk, SCT_OK}},
        SCT_E_WRONG_PIN);
}

int CSCTPayflex::ChangeKey(const unsigned char* oldPin, int oldLen, const unsigned char* newPin, int newLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!FitsPinField(oldPin, oldLen) || !FitsPinField(newPin, newLen))
        return SCT_E_PIN_LENGTH;
    CardCommand command(kClass, 0x24, 0x00, 0x10);
    command.Add(2 * kPinFieldLength).AddPin(oldPin, oldLen).AddPin(newPin, newLen);
    return ResultOf(Card().Send(command), {{kSwPinBlocked, SCT_E_PIN_BLOCKED}, {kSwOk, SCT_OK}},
                    SCT_E_WRONG_PIN);
}

// The card resets its PIN's tries on the unblock PIN alone: the new PIN is not sent, the PIN stays.
int CSCTPayflex::UnblockKey(const unsigned char* unblockPin, int unblockLen, const unsigned char*, int) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!FitsPinField(unblockPin, unblockLen))
        return SCT_E_PIN_LENGTH;
    if (!Card().Select(kPinFile).Is(kSwOk))
        return SCT_E_FAILED;
    CardCommand command(kClass, 0x2C, 0x00, 0x00);
    command.Add(kPinFieldLength).AddPin(unblockPin, unblockLen);
    return WriteResult(Card().Send(command));
}

// The PIN file holds one record: 03, the PIN field, 03. The card knows no unblock PIN of the holder's.
int CSCTPayflex::CreateKey(const unsigned char* pin, int pinLen, const unsigned char*, int) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!FitsPinField(pin, pinLen))
        return SCT_E_PIN_LENGTH;
    const CardAnswer created = Card().SendLong(
        {kClass, 0xE0, 0x00, 0x00, 0x0B, 0x00, 0x0A, 0x00, 0x00, 0x22, 0xFF, 0x22, 0xFF, 0x00, 0x0A, 0x00});
    const int refused = CreateResult(created);
    if (refused != SCT_OK)
        return refused;
    if (!Card().Select(kPinFile).Is(kSwOk))
        return SCT_E_FAILED;
    CardCommand record(kClass, 0xD2, 0x00, 0x02);
    record.Add(kPinFieldLength + 2).Add(0x03).AddPin(pin, pinLen).Add(0x03);
    return WriteResult(Card().Send(record));
}

int CSCTPayflex::CreateFormatFile() {
    const CardAnswer created = Card().SendLong(
        {kClass, 0xE0, 0x00, 0x00, 0x0B, 0x00, 0x08, 0xA0, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00, 0x08, 0x00});
    return created.Is(kSwOk) ? SCT_OK : SCT_E_SETUP_FAILED;
}

int CSCTPayflex::OpenFormatFile(int create) {
    if (GotoRoot() != 0)
        return 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (Card().Select(kFormatFile).HasResponse())
            return 0;
        if (!create || attempt > 0)
            break;
        CreateFormatFile();
    }
    return 1;
}

int CSCTPayflex::WriteFormatData(unsigned char* data, int length) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!m_reader->IsCardInserted())
        return SCT_E_NO_CARD;
    if (OpenFormatFile(1) != 0)
        return SCT_E_FAILED;
    if (length != kFormatLength || !data)
        return SCT_E_NO_ROOM;
    CardCommand record(kClass, 0xD2, 0x00, 0x02);
    record.Add(kFormatLength).Add(data, kFormatLength);
    return ResultOf(Card().Send(record), {{kSwOk, SCT_OK}, {kSwAccessDenied, SCT_E_ACCESS_DENIED}},
                    SCT_E_FAILED);
}

int CSCTPayflex::ReadFormatData(unsigned char* data, int length) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!m_reader->IsCardInserted())
        return SCT_E_NO_CARD;
    if (OpenFormatFile(0) != 0)
        return SCT_E_FAILED;
    if (length != kFormatLength || !data)
        return SCT_E_NO_ROOM;
    std::memset(data, 0, kFormatLength);
    const CardAnswer answer = ReadFirstRecord(Card());
    if (answer.Is(kSwOk) && answer.DataLength() >= kFormatLength) {
        std::memcpy(data, answer.bytes.data(), kFormatLength);
        return SCT_OK;
    }
    return ResultOf(answer, {{kSwAccessDenied, SCT_E_ACCESS_DENIED}}, SCT_E_FAILED);
}
