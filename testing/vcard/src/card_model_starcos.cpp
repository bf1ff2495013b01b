// The Starcos family's commands: CLA 00 for the ISO commands, 80 for card data, creation, deletion and the
// PIN keys. Files are made in two steps (create, then a second step naming the file) and a directory is
// announced with its size first.
#include "card_file.h"

namespace corvane::vcard {

namespace {

constexpr uint8_t kPinKeyTries = 3;
constexpr int kCardDataLength = 16;
constexpr int kPinKeyLength = 0x1B;

} // namespace

Bytes CardModel::ProcessStarcos(const Command& command) {
    // Everything but GET RESPONSE, card data and creation needs the file system: 6985 while the card has
    // no master file.
    const bool needsFileSystem = !(command.cla == 0x00 && command.ins == 0xC0) &&
                                 !(command.cla == 0x80 && (command.ins == 0xF6 || command.ins == 0xE0));
    if (needsFileSystem && !m_hasFileSystem)
        return Status(0x6985);
    if (command.cla == 0x00) {
        switch (command.ins) {
        case 0xA4:
            if (command.p1 != 0 || (command.p2 != 0x00 && command.p2 != 0x0C))
                return Status(0x6A86);
            return Select(command.data, command.p2 == 0x00);
        case 0xC0:
            return command.le >= 0 ? GetResponse(static_cast<uint8_t>(command.le)) : Status(0x6700);
        case 0xB0:
            return command.le >= 0
                       ? ReadBinary(command.p1 << 8 | command.p2, command.le == 0 ? 256 : command.le)
                       : Status(0x6700);
        case 0xD6:
            return UpdateBinary(command.p1 << 8 | command.p2, command.data);
        case 0x20:
            return VerifyPinKey(command.p2, command.data);
        default:
            return Status(0x6D00);
        }
    }
    if (command.cla == 0x80) {
        switch (command.ins) {
        case 0xF6:
            return CardData(command.p2);
        case 0xE0:
            return CreateStarcos(command.p1, command.data);
        case 0x52:
            return AnnounceDirectory(command.p1 << 8 | command.p2);
        case 0xF4:
            return WritePinKey(command.data);
        case 0x24:
            return ChangePinKey(command.p2, command.data);
        case 0xE4:
            if (command.data.size() == 2 && Word(command.data, 0) == kMasterFileId) {
                Erase();
                return Status(0x9000);
            }
            return DeleteFile(command.data);
        default:
            return Status(0x6D00);
        }
    }
    return Status(0x6E00);
}

// Whether the ATR's first protocol indication (TD1) names T=1; without TD1 a card speaks T=0.
bool CardModel::SpeaksT1() const {
    if (m_atr.size() < 2)
        return false;
    const uint8_t t0 = m_atr[1];
    size_t td1 = 2;
    for (const uint8_t present : {0x10, 0x20, 0x40}) {
        if (t0 & present)
            ++td1;
    }
    return (t0 & 0x80) && td1 < m_atr.size() && (m_atr[td1] & 0x0F) == 1;
}

// 62 0E, then for a directory its size (for the master file the free space), for a data file its size two
// bytes further, then the id.
Bytes CardModel::StarcosInformation(const File& file) const {
    Bytes information(kCardDataLength, 0);
    information[0] = 0x62;
    information[1] = static_cast<uint8_t>(kCardDataLength - 2);
    const int size = file.parent ? file.size : FreeSpace(file);
    const size_t at = file.directory ? 2 : 4;
    information[at] = static_cast<uint8_t>(size >> 8);
    information[at + 1] = static_cast<uint8_t>(size & 0xFF);
    information[6] = static_cast<uint8_t>(file.id >> 8);
    information[7] = static_cast<uint8_t>(file.id & 0xFF);
    return information;
}

// P2 00: the serial number; P2 02: a record whose byte 2 is the memory size code.
Bytes CardModel::CardData(uint8_t p2) {
    if (p2 == 0x00)
        return WithStatus(Bytes(m_serial.begin(), m_serial.end()), 0x9000);
    if (p2 != 0x02)
        return Status(0x6A86);
    Bytes record(kCardDataLength, 0);
    record[2] = m_memoryCode;
    return Pending(std::move(record));
}

// P1 00: the master file (19 bytes); 01: a directory (25 bytes, its id first and its size at 13); 02: the
// second step, naming the file; 03: a data file (16 bytes, its id first and its size last).
Bytes CardModel::CreateStarcos(uint8_t p1, std::span<const uint8_t> data) {
    if (p1 == 0x00) {
        if (data.size() != 19)
            return Status(0x6700);
        if (m_hasFileSystem)
            return Status(0x6A89);
        m_hasFileSystem = true;
        m_currentDirectory = m_root.get();
        return Status(0x9000);
    }
    if (!m_hasFileSystem)
        return Status(0x6985);
    switch (p1) {
    case 0x01:
        return data.size() == 25 ? AddFile(Word(data, 0), true, Word(data, 13), 0, {}) : Status(0x6700);
    case 0x02:
        if (data.size() != 2)
            return Status(0x6700);
        return Word(data, 0) == kMasterFileId || m_currentDirectory->Child(Word(data, 0)) ? Status(0x9000)
                                                                                          : Status(0x6A82);
    case 0x03:
        return data.size() == 16 ? AddFile(Word(data, 0), false, Word(data, 14), 0, {}) : Status(0x6700);
    default:
        return Status(0x6A86);
    }
}

Bytes CardModel::AnnounceDirectory(int size) {
    return Status(size + kFileOverhead > FreeSpace(*m_currentDirectory) ? 0x6A84 : 0x9000);
}

// C1 0C, the key id and its parameters, then C2 0B, the id again, 00 00 and the 8-byte secret.
Bytes CardModel::WritePinKey(std::span<const uint8_t> data) {
    if (data.size() != kPinKeyLength)
        return Status(0x6700);
    m_pinKeys[data[2]] = {Bytes(data.end() - kPinLength, data.end()), kPinKeyTries};
    return Status(0x9000);
}

Bytes CardModel::VerifyPinKey(uint8_t id, std::span<const uint8_t> data) {
    if (data.size() != kPinLength)
        return Status(0x6700);
    const auto key = m_pinKeys.find(id);
    if (key == m_pinKeys.end())
        return Status(0x6A88);
    return Status(CheckSecret(data, key->second.secret, key->second.tries, kPinKeyTries, true));
}

// P2 81: the card holder PIN's old and new value; P2 82: the unblock PIN, then the card holder PIN's new
// value, which gets its tries back.
Bytes CardModel::ChangePinKey(uint8_t id, std::span<const uint8_t> data) {
    if (data.size() != 2 * kPinLength)
        return Status(0x6700);
    const auto proof = m_pinKeys.find(id);
    const auto holder = m_pinKeys.find(0x81);
    if (proof == m_pinKeys.end() || holder == m_pinKeys.end())
        return Status(0x6A88);
    const uint16_t status =
        CheckSecret(data.first(kPinLength), proof->second.secret, proof->second.tries, kPinKeyTries, true);
    if (status == 0x9000)
        holder->second = {Bytes(data.begin() + kPinLength, data.end()), kPinKeyTries};
    return Status(status);
}

} // namespace corvane::vcard
