// The virtual card's file system and command set.
#include "corvane/vcard/card_model.h"

#include <algorithm>
#include <cstdio>

namespace corvane::vcard {

namespace {

constexpr uint16_t kMasterFileId = 0x3F00;
constexpr uint16_t kSerialFileId = 0x0002;
constexpr uint16_t kPinFileId = 0x0000;
constexpr int kFileOverhead = 16;
constexpr int kPinLength = 8;
constexpr int kPinFileLength = 23;
constexpr size_t kPinOffset = 3;
constexpr size_t kPinTriesOffset = 11;
constexpr size_t kUnblockOffset = 13;
constexpr size_t kUnblockTriesOffset = 21;
constexpr uint8_t kTypeDirectory = 0x38;

Bytes Status(uint16_t sw) {
    return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw & 0xFF)};
}

// Access condition nibbles: 0 always, 1 after the card holder PIN, F never; others are allowed.
enum class Access { Always, Pin, Never };
Access Condition(uint8_t nibble) {
    if (nibble == 0x1)
        return Access::Pin;
    if (nibble == 0xF)
        return Access::Never;
    return Access::Always;
}

} // namespace

struct CardModel::File {
    uint16_t id = 0;
    bool directory = false;
    int size = 0;
    Bytes data;
    std::array<uint8_t, 4> access{};
    File* parent = nullptr;
    std::vector<std::unique_ptr<File>> children;

    File* Child(uint16_t childId) const {
        for (const auto& child : children) {
            if (child->id == childId)
                return child.get();
        }
        return nullptr;
    }
};

std::string Hex(std::span<const uint8_t> bytes) {
    std::string text;
    char digits[4];
    for (const uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, text.empty() ? "%02X" : " %02X", byte);
        text += digits;
    }
    return text;
}

CardModel::CardModel(Bytes atr, std::array<uint8_t, 8> serial, int capacity)
    : m_atr(std::move(atr)), m_root(std::make_unique<File>()), m_capacity(capacity) {
    m_root->id = kMasterFileId;
    m_root->directory = true;
    auto serialFile = std::make_unique<File>();
    serialFile->id = kSerialFileId;
    serialFile->size = 8;
    serialFile->data.assign(serial.begin(), serial.end());
    serialFile->access = {0x00, 0x0F, 0x00, 0x00};
    serialFile->parent = m_root.get();
    m_root->children.push_back(std::move(serialFile));
    m_currentDirectory = m_root.get();
}

CardModel::~CardModel() = default;

Bytes CardModel::Atr() const {
    std::lock_guard lock(m_mutex);
    return m_atr;
}

void CardModel::Reset() {
    std::lock_guard lock(m_mutex);
    m_currentDirectory = m_root.get();
    m_currentFile = nullptr;
    m_pending.clear();
    m_verifiedPinFile = nullptr;
}

void CardModel::Inject(uint8_t ins, Bytes answer, int skip) {
    std::lock_guard lock(m_mutex);
    m_forced.push_back({ins, skip, std::move(answer)});
}

void CardModel::InjectStatus(uint8_t ins, uint16_t status, int skip) {
    Inject(ins, Status(status), skip);
}

void CardModel::SetTransportKey(Bytes key) {
    std::lock_guard lock(m_mutex);
    m_transportKey = std::move(key);
}

std::vector<Exchange> CardModel::Log() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::string CardModel::LogText() const {
    std::string text;
    for (const auto& exchange : Log())
        text += "> " + Hex(exchange.command) + "\n< " + Hex(exchange.response) + "\n";
    return text;
}

void CardModel::ClearLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

CardModel::File* CardModel::Walk(const std::vector<uint16_t>& path) const {
    File* file = m_root.get();
    for (const uint16_t id : path) {
        file = file ? file->Child(id) : nullptr;
    }
    return file;
}

std::optional<Bytes> CardModel::FileContent(const std::vector<uint16_t>& path) const {
    std::lock_guard lock(m_mutex);
    const File* file = Walk(path);
    if (!file || file->directory)
        return std::nullopt;
    return file->data;
}

bool CardModel::Exists(const std::vector<uint16_t>& path) const {
    std::lock_guard lock(m_mutex);
    return Walk(path) != nullptr;
}

void CardModel::SetFileContent(const std::vector<uint16_t>& path, Bytes content) {
    std::lock_guard lock(m_mutex);
    File* file = Walk(path);
    if (file && !file->directory) {
        content.resize(file->size);
        file->data = std::move(content);
    }
}

void CardModel::Remove(const std::vector<uint16_t>& path) {
    std::lock_guard lock(m_mutex);
    File* file = Walk(path);
    if (!file || !file->parent)
        return;
    auto& siblings = file->parent->children;
    std::erase_if(siblings, [&](const auto& child) { return child.get() == file; });
    m_currentDirectory = m_root.get();
    m_currentFile = nullptr;
}

Bytes CardModel::Transmit(std::span<const uint8_t> command) {
    std::lock_guard lock(m_mutex);
    Bytes response;
    const auto forced = command.size() >= 2
                            ? std::find_if(m_forced.begin(), m_forced.end(),
                                           [&](const Forced& f) { return f.ins == command[1]; })
                            : m_forced.end();
    if (forced != m_forced.end() && forced->skip > 0) {
        --forced->skip;
        response = Process(command);
    } else if (forced != m_forced.end()) {
        response = forced->answer;
        m_forced.erase(forced);
    } else {
        response = Process(command);
    }
    m_log.push_back({Bytes(command.begin(), command.end()), response});
    return response;
}

Bytes CardModel::Process(std::span<const uint8_t> command) {
    if (command.size() < 4)
        return Status(0x6700);
    const uint8_t cla = command[0];
    const uint8_t ins = command[1];
    const int p1 = command[2];
    const int p2 = command[3];
    // Case 1 (header only), case 2 (header and Le) or case 3 (header, Lc and exactly Lc bytes).
    std::span<const uint8_t> data;
    int le = -1;
    if (command.size() == 5) {
        le = command[4];
    } else if (command.size() > 5) {
        if (command.size() != 5u + command[4])
            return Status(0x6700);
        data = command.subspan(5);
    }
    if (ins != 0xC0)
        m_pending.clear();
    if (cla == 0xC0) {
        switch (ins) {
        case 0xA4:
            return p1 == 0 && p2 == 0 ? Select(data) : Status(0x6A86);
        case 0xC0:
            return le >= 0 ? GetResponse(static_cast<uint8_t>(le)) : Status(0x6700);
        case 0xB0:
            return le >= 0 ? ReadBinary(p1 << 8 | p2, le == 0 ? 256 : le) : Status(0x6700);
        case 0xD6:
            return UpdateBinary(p1 << 8 | p2, data);
        case 0x20:
            return VerifyPin(data);
        default:
            return Status(0x6D00);
        }
    }
    if (cla == 0xF0) {
        switch (ins) {
        case 0xE0:
            return CreateFile(data);
        case 0xE4:
            return DeleteFile(data);
        case 0x2A:
            return VerifyKey(data);
        case 0x24:
            return ChangePin(data, false);
        case 0x2C:
            return ChangePin(data, true);
        default:
            return Status(0x6D00);
        }
    }
    return Status(0x6E00);
}

// Selection by file id looks at the master file, the current directory, its children, its parent and the
// parent's children.
CardModel::File* CardModel::FindForSelect(uint16_t id) const {
    if (id == kMasterFileId)
        return m_root.get();
    File* directory = m_currentDirectory;
    if (directory->id == id)
        return directory;
    if (File* child = directory->Child(id))
        return child;
    if (File* parent = directory->parent) {
        if (parent->id == id)
            return parent;
        return parent->Child(id);
    }
    return nullptr;
}

int CardModel::FreeSpace(const File& directory) const {
    int used = 0;
    for (const auto& child : directory.children)
        used += child->size + kFileOverhead;
    return (directory.parent ? directory.size : m_capacity) - used;
}

// The file control information: size (the free space for the master file), id, type, access, and for a
// directory the number of its sub-directories and of its data files (the PIN file is not counted).
Bytes CardModel::Fci(const File& file) const {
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

Bytes CardModel::Select(std::span<const uint8_t> data) {
    if (data.size() != 2)
        return Status(0x6700);
    File* file = FindForSelect(static_cast<uint16_t>(data[0] << 8 | data[1]));
    if (!file)
        return Status(0x6A82);
    if (file->directory) {
        m_currentDirectory = file;
        m_currentFile = nullptr;
    } else {
        m_currentDirectory = file->parent;
        m_currentFile = file;
    }
    m_pending = Fci(*file);
    return {0x61, static_cast<uint8_t>(m_pending.size())};
}

Bytes CardModel::GetResponse(uint8_t length) {
    if (m_pending.empty())
        return Status(0x6985);
    const size_t wanted = length == 0 ? 256 : length;
    if (wanted > m_pending.size())
        return {0x6C, static_cast<uint8_t>(m_pending.size())};
    Bytes response(m_pending.begin(), m_pending.begin() + wanted);
    m_pending.clear();
    response.push_back(0x90);
    response.push_back(0x00);
    return response;
}

bool CardModel::MayAccess(const File& file, bool update) const {
    const uint8_t nibble = update ? file.access[1] & 0x0F : file.access[1] >> 4;
    switch (Condition(nibble)) {
    case Access::Always:
        return true;
    case Access::Never:
        return false;
    case Access::Pin:
        for (const File* directory = file.parent; directory; directory = directory->parent) {
            if (m_verifiedPinFile && m_verifiedPinFile->parent == directory)
                return true;
        }
        return false;
    }
    return false;
}

Bytes CardModel::ReadBinary(int offset, int length) {
    if (!m_currentFile)
        return Status(0x6986);
    if (!MayAccess(*m_currentFile, false))
        return Status(0x6982);
    if (offset + length > m_currentFile->size)
        return Status(0x6B00);
    Bytes response(m_currentFile->data.begin() + offset, m_currentFile->data.begin() + offset + length);
    response.push_back(0x90);
    response.push_back(0x00);
    return response;
}

Bytes CardModel::UpdateBinary(int offset, std::span<const uint8_t> data) {
    if (!m_currentFile)
        return Status(0x6986);
    if (!MayAccess(*m_currentFile, true))
        return Status(0x6982);
    if (offset + static_cast<int>(data.size()) > m_currentFile->size)
        return Status(0x6B00);
    std::copy(data.begin(), data.end(), m_currentFile->data.begin() + offset);
    return Status(0x9000);
}

// CREATE FILE data: 00 00, size (2), id (2), type, four access bytes, then bytes the card keeps unread.
Bytes CardModel::CreateFile(std::span<const uint8_t> data) {
    if (data.size() != 16)
        return Status(0x6700);
    const int size = data[2] << 8 | data[3];
    const uint16_t id = static_cast<uint16_t>(data[4] << 8 | data[5]);
    if (id == kMasterFileId || m_currentDirectory->Child(id))
        return Status(0x6A80);
    if (size + kFileOverhead > FreeSpace(*m_currentDirectory))
        return Status(0x6A84);
    auto file = std::make_unique<File>();
    file->id = id;
    file->directory = data[6] == kTypeDirectory;
    file->size = size;
    if (!file->directory)
        file->data.assign(size, 0);
    std::copy(data.begin() + 7, data.begin() + 11, file->access.begin());
    file->parent = m_currentDirectory;
    m_currentDirectory->children.push_back(std::move(file));
    return Status(0x9000);
}

Bytes CardModel::DeleteFile(std::span<const uint8_t> data) {
    if (data.size() != 2)
        return Status(0x6700);
    const uint16_t id = static_cast<uint16_t>(data[0] << 8 | data[1]);
    auto& children = m_currentDirectory->children;
    const auto found =
        std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->id == id; });
    if (found == children.end())
        return Status(0x6A82);
    if (m_verifiedPinFile && m_verifiedPinFile->parent == found->get())
        m_verifiedPinFile = nullptr;
    children.erase(found);
    m_currentFile = nullptr;
    return Status(0x9000);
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

namespace {

// Checks a presented 8-byte PIN against the one at `offset` whose try counter sits at `tries`.
uint16_t CheckSecret(Bytes& pinFile, size_t offset, size_t tries, std::span<const uint8_t> presented) {
    if (pinFile[tries] == 0)
        return 0x6983;
    if (!std::equal(presented.begin(), presented.end(), pinFile.begin() + offset)) {
        --pinFile[tries];
        return 0x6300;
    }
    pinFile[tries] = pinFile[tries + 1];
    return 0x9000;
}

} // namespace

Bytes CardModel::VerifyPin(std::span<const uint8_t> data) {
    if (data.size() != kPinLength)
        return Status(0x6700);
    File* pinFile = PinFile();
    if (!pinFile)
        return Status(0x6981);
    const uint16_t status = CheckSecret(pinFile->data, kPinOffset, kPinTriesOffset, data);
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
    const uint16_t status = unblock ? CheckSecret(content, kUnblockOffset, kUnblockTriesOffset, data.first(8))
                                    : CheckSecret(content, kPinOffset, kPinTriesOffset, data.first(8));
    if (status != 0x9000)
        return Status(status);
    std::copy(data.begin() + 8, data.end(), content.begin() + kPinOffset);
    content[kPinTriesOffset] = content[kPinTriesOffset + 1];
    return Status(0x9000);
}

} // namespace corvane::vcard
