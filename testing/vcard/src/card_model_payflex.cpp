// The Payflex family's commands, all with CLA 00: record files, the card holder PIN in a record of file 0000
// (tries left, the 8-byte PIN, the tries it starts with), and the issuer's key for the second PIN check and
// for unblocking.
#include "card_file.h"

#include <algorithm>

namespace corvane::vcard {

namespace {

constexpr uint16_t kPinFileId = 0x0000;
constexpr uint16_t kFormatFileId = 0xA002;
// One byte of tries, eight of PIN and one of starting tries: offsets 0, 1 to 8, and 9.
constexpr int kPinRecordLength = 10;
constexpr uint8_t kTypeSecret = 0x20;

} // namespace

// The class is tested before the instruction, so an unknown instruction under another class
// answers 6E00, not 6D00.
Bytes CardModel::ProcessPayflex(const Command& command) {
    if (command.cla != 0x00)
        return Status(0x6E00);
    switch (command.ins) {
    case 0xA4:
        if (command.p1 != 0 || command.p2 != 0)
            return Status(0x6A86);
        // The size test comes first, so Word reads the id only from data of exactly two bytes.
        return Select(command.data, command.data.size() == 2 && Word(command.data, 0) == kFormatFileId);
    case 0xC0:
        return command.le >= 0 ? GetResponse(static_cast<uint8_t>(command.le)) : Status(0x6700);
    case 0xB2:
        if (command.p2 != 0x04 || command.le < 0)
            return Status(0x6A86);
        // Le 00 stands for 256, which ReadRecord then compares with the real record length.
        return ReadRecord(command.p1, command.le == 0 ? 256 : command.le);
    case 0xD2:
        return WriteRecord(command.data);
    case 0xE0:
        return CreateRecordFile(command.data);
    case 0x20:
        return VerifyPayflex(command.p2, command.data);
    case 0x24:
        return ChangePayflexPin(command.data);
    case 0x2C:
        return UnblockPayflexPin(command.data);
    default:
        return Status(0x6D00);
    }
}

Bytes CardModel::ReadRecord(int record, int length) {
    if (!m_currentFile || m_currentFile->recordLength == 0)
        return Status(0x6981);
    // Tested before the record number and length, so a secret file answers 6982 to either and its
    // length is not given away.
    if (m_currentFile->secret)
        return Status(0x6982);
    if (record != 1)
        return Status(0x6A83);
    // Only the exact length is served; otherwise SW2 carries the right one. A 10-byte record read
    // with Le 00 (256) answers 6C 0A, and the reader repeats with Le 0A.
    if (length != m_currentFile->recordLength)
        return {0x6C, static_cast<uint8_t>(m_currentFile->recordLength)};
    return WithStatus(Bytes(m_currentFile->data.begin(), m_currentFile->data.begin() + length), 0x9000);
}

// The file's one record takes the data; the rest of the record is zeroed.
Bytes CardModel::WriteRecord(std::span<const uint8_t> data) {
    if (!m_currentFile || m_currentFile->recordLength == 0)
        return Status(0x6981);
    if (data.empty() || static_cast<int>(data.size()) > m_currentFile->recordLength)
        return Status(0x6700);
    // Clearing must come before the copy. Three bytes written to a 10-byte record leave seven
    // zeros, so a PIN record has to be written whole or its starting tries at byte 9 become 0.
    std::fill(m_currentFile->data.begin(), m_currentFile->data.end(), 0);
    std::copy(data.begin(), data.end(), m_currentFile->data.begin());
    return Status(0x9000);
}

// CREATE data: size (2), id (2), type, three access bytes, record length (2), 00.
Bytes CardModel::CreateRecordFile(std::span<const uint8_t> data) {
    if (data.size() != 11)
        return Status(0x6700);
    const uint16_t id = Word(data, 2);
    const int size = Word(data, 0);
    const int recordLength = Word(data, 8);
    // The single record must fit in the file's size; length 0 is refused because the read and
    // write commands take it to mean a file without a record.
    if (recordLength == 0 || recordLength > size)
        return Status(0x6A80);
    Bytes created = AddFile(id, false, size, recordLength, {data[5], data[6], data[7], 0x00});
    // AddFile is not told about secrecy, so the flag is set afterwards, and only on success, when
    // the new child is there to be found.
    if (created == Status(0x9000))
        m_currentDirectory->Child(id)->secret = (data[4] & kTypeSecret) != 0;
    return created;
}

// P2 chooses the secret: 00 the issuer's key, compared without a try counter, 10 the card holder
// PIN.
Bytes CardModel::VerifyPayflex(uint8_t p2, std::span<const uint8_t> data) {
    if (data.size() != kPinLength)
        return Status(0x6700);
    if (p2 == 0x00) {
        if (m_transportKey.empty())
            return Status(0x6981);
        return Status(std::ranges::equal(data, m_transportKey) ? 0x9000 : 0x6300);
    }
    if (p2 != 0x10)
        return Status(0x6A86);
    // Looked up under the master file, whichever directory is current.
    File* pinFile = m_root->Child(kPinFileId);
    if (!pinFile || pinFile->recordLength < kPinRecordLength)
        return Status(0x6981);
    // A reference, so the check works on the counter stored in the file and not on a copy.
    Bytes& record = pinFile->data;
    return Status(CheckSecret(data, std::span(record).subspan(1, kPinLength), record[0], record[9], true));
}

Bytes CardModel::ChangePayflexPin(std::span<const uint8_t> data) {
    if (data.size() != 2 * kPinLength)
        return Status(0x6700);
    File* pinFile = m_root->Child(kPinFileId);
    if (!pinFile || pinFile->recordLength < kPinRecordLength)
        return Status(0x6981);
    Bytes& record = pinFile->data;
    const uint16_t status = CheckSecret(data.first(kPinLength), std::span(record).subspan(1, kPinLength),
                                        record[0], record[9], true);
    // Bytes 8 to 15 of the data replace record bytes 1 to 8; the starting tries at byte 9 stay.
    if (status == 0x9000)
        std::copy(data.begin() + kPinLength, data.end(), record.begin() + 1);
    return Status(status);
}

// With the PIN file selected, the issuer's key gives the PIN its tries back; the PIN itself stays.
Bytes CardModel::UnblockPayflexPin(std::span<const uint8_t> data) {
    if (data.size() != kPinLength)
        return Status(0x6700);
    if (!m_currentFile || m_currentFile->id != kPinFileId || m_currentFile->recordLength < kPinRecordLength)
        return Status(0x6986);
    if (m_transportKey.empty())
        return Status(0x6981);
    if (!std::ranges::equal(data, m_transportKey))
        return Status(0x6300);
    // With 3 as the starting value, a counter run down to 0 returns to 3.
    m_currentFile->data[0] = m_currentFile->data[9];
    return Status(0x9000);
}

} // namespace corvane::vcard
