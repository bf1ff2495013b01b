// The Multiflex family's commands: CLA C0 for the ISO commands, F0 for file creation, deletion and PINs.
#include "card_file.h"

#include <algorithm>

namespace corvane::vcard {

namespace {

constexpr uint16_t kPinFileId = 0x0000;
constexpr int kPinFileLength = 23;
constexpr size_t kPinOffset = 3;
constexpr size_t kPinTriesOffset = 11;
constexpr size_t kUnblockOffset = 13;
constexpr size_t kUnblockTriesOffset = 21;
constexpr uint8_t kTypeDirectory = 0x38;

// Checks a presented 8-byte PIN against the PIN file's one at `offset`, whose try counter sits at `tries`
// and its initial value right after it.
uint16_t CheckPinFile(Bytes& pinFile, size_t offset, size_t tries, std::span<const uint8_t> presented) {
    return CheckSecret(presented, std::span(pinFile).subspan(offset, kPinLength), pinFile[tries],
                       pinFile[tries + 1], false);
}

} // namespace

Bytes CardModel::ProcessMultiflex(const Command& command) {
    if (command.cla == 0xC0) {
        switch (command.ins) {
        case 0xA4:
            return command.p1 == 0 && command.p2 == 0 ? Select(command.data, true) : Status(0x6A86);
        case 0xC0:
            return command.le >= 0 ? GetResponse(static_cast<uint8_t>(command.le)) : Status(0x6700);
        case 0xB0:
            return command.le >= 0
                       ? ReadBinary(command.p1 << 8 | command.p2, command.le == 0 ? 256 : command.le)
                       : Status(0x6700);
        case 0xD6:
            return UpdateBinary(command.p1 << 8 | command.p2, command.data);
        case 0x20:
            return VerifyPin(command.data);
        default:
            return Status(0x6D00);
        }
    }
    if (command.cla == 0xF0) {
        switch (command.ins) {
        case 0xE0:
            return CreateFile(command.data);
        case 0xE4:
            return DeleteFile(command.data);
        case 0x2A:
            return VerifyKey(command.data);
        case 0x24:
            return ChangePin(command.data, false);
        case 0x2C:
            return ChangePin(command.data, true);
        default:
            return Status(0x6D00);
        }
    }
    return Status(0x6E00);
}

// The file control information: size (the free space for the master file), id, type, access, and for a
// directory the number of its sub-directories and of its data files (the PIN file is not counted).
Bytes CardModel::MultiflexInformation(const File& file) const {
    const int size = file.parent ? file.size : FreeSpace(file);
    Bytes fci(16, 0);
    fci[2] = static_cast<uint8_t>(size >> 8);
    fci[3] = static_cast<uint8_t>(size & 0xFF);
    fci[4] = static_cast<uint8_t>(file.id >> 8);
    fci[5] = static_cast<uint8_t>(file.id & 0xFF);
    fci[6] = file.directory ? kTypeDirectory : 0x01;
    std::copy(file.access.begin(), file.access.end(), fci.begin() + 7);
    fci[11] = 0x01;
    fci[12] = 0x03;
    for (const auto& child : file.children) {
        if (child->directory)
            ++fci[14];
        else if (child->id != kPinFileId)
            ++fci[15];
    }
    return fci;
}

// CREATE FILE data: 00 00, size (2), id (2), type, four access bytes, then bytes the card keeps unread.
Bytes CardModel::CreateFile(std::span<const uint8_t> data) {
    if (data.size() != 16)
        return Status(0x6700);
    return AddFile(Word(data, 4), data[6] == kTypeDirectory, Word(data, 2), 0,
                   {data[7], data[8], data[9], data[10]});
}

// The PIN file of the current directory, else of the nearest directory above it.
CardModel::File* CardModel::PinFile() const {
    for (File* directory = m_currentDirectory; directory; directory = directory->parent) {
        File* file = directory->Child(kPinFileId);
        if (file && file->data.size() >= kPinFileLength)
            return file;
    }
    return nullptr;
}

Bytes CardModel::VerifyPin(std::span<const uint8_t> data) {
    if (data.size() != kPinLength)
        return Status(0x6700);
    File* pinFile = PinFile();
    if (!pinFile)
        return Status(0x6981);
    const uint16_t status = CheckPinFile(pinFile->data, kPinOffset, kPinTriesOffset, data);
    m_verifiedPinFile = status == 0x9000 ? pinFile : nullptr;
    return Status(status);
}

Bytes CardModel::VerifyKey(std::span<const uint8_t> data) {
    if (data.size() != kPinLength)
        return Status(0x6700);
    if (m_transportKey.empty())
        return Status(0x6981);
    return Status(
        std::equal(data.begin(), data.end(), m_transportKey.begin(), m_transportKey.end()) ? 0x9000 : 0x6300);
}

// CHANGE PIN: old PIN, new PIN. UNBLOCK PIN: unblock PIN, new PIN; the PIN's tries start afresh.
Bytes CardModel::ChangePin(std::span<const uint8_t> data, bool unblock) {
    if (data.size() != 2 * kPinLength)
        return Status(0x6700);
    File* pinFile = PinFile();
    if (!pinFile)
        return Status(0x6981);
    Bytes& content = pinFile->data;
    const uint16_t status = unblock
                                ? CheckPinFile(content, kUnblockOffset, kUnblockTriesOffset, data.first(8))
                                : CheckPinFile(content, kPinOffset, kPinTriesOffset, data.first(8));
    if (status != 0x9000)
        return Status(status);
    std::copy(data.begin() + 8, data.end(), content.begin() + kPinOffset);
    content[kPinTriesOffset] = content[kPinTriesOffset + 1];
    return Status(0x9000);
}

} // namespace corvane::vcard
