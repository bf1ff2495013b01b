// The virtual card's file system, its log and forced answers, and the commands every family shares.
#include "card_file.h"

#include <algorithm>
#include <cstdio>

namespace corvane::vcard {

// Keeps a tree of files in memory and answers command APDUs against it. Transmit is the way in: it
// uses a forced answer if one is due, else Process parses the APDU and hands it to the family's
// command set, and the exchange is logged either way. Select moves the current directory and file,
// on which the shared read, update, add and delete commands work, and answer data may wait in
// m_pending for GET RESPONSE. Public methods take the non-recursive m_mutex; the private helpers
// do not lock and count on their caller holding it.
std::string Hex(std::span<const uint8_t> bytes) {
    std::string text;
    // Room for a space, two digits and the terminating null.
    char digits[4];
    for (const uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, text.empty() ? "%02X" : " %02X", byte);
        text += digits;
    }
    return text;
}

uint16_t CheckSecret(std::span<const uint8_t> presented, std::span<const uint8_t> secret, uint8_t& tries,
                     uint8_t max, bool countInStatus) {
    // Refused before comparing, so even the right secret no longer helps, and the counter cannot
    // wrap below zero.
    if (tries == 0)
        return 0x6983;
    // This form also compares lengths, so a shorter or longer secret costs a try.
    if (!std::equal(presented.begin(), presented.end(), secret.begin(), secret.end())) {
        --tries;
        // With 3 tries left, a mismatch leaves 2 and answers 63C2.
        return countInStatus ? static_cast<uint16_t>(0x63C0 | (tries & 0x0F)) : 0x6300;
    }
    tries = max;
    return 0x9000;
}

CardModel::CardModel(Bytes atr, std::array<uint8_t, 8> serial, int capacity, CardFamily family)
    : m_atr(std::move(atr)), m_family(family), m_serial(serial), m_root(std::make_unique<File>()),
      m_capacity(capacity) {
    m_root->id = kMasterFileId;
    m_root->directory = true;
    // AddFile creates in the current directory, so this must be set before the serial number file
    // is added.
    m_currentDirectory = m_root.get();
    // Multiflex keeps the serial number in a transparent file that no one may update, Payflex in a record;
    // Starcos hands it out as card data.
    if (family == CardFamily::Multiflex)
        AddFile(0x0002, false, 8, 0, {0x00, 0x0F, 0x00, 0x00});
    else if (family == CardFamily::Payflex)
        AddFile(0x0002, false, 8, 8, {});
    // Null for Starcos, and also when the capacity is below the 24 bytes the file takes (8 plus 16
    // of overhead).
    if (File* serialFile = m_root->Child(0x0002))
        serialFile->data.assign(serial.begin(), serial.end());
}

CardModel::~CardModel() = default;

Bytes CardModel::Atr() const {
    std::lock_guard lock(m_mutex);
    return m_atr;
}

void CardModel::Reset() {
    std::lock_guard lock(m_mutex);
    // Files, PIN keys, forced answers and the log outlive a reset.
    m_currentDirectory = m_root.get();
    m_currentFile = nullptr;
    m_pending.clear();
    m_verifiedPinFile = nullptr;
}

void CardModel::Inject(uint8_t ins, Bytes answer, int skip) {
    std::lock_guard lock(m_mutex);
    // Entries for one INS are used in order: Transmit looks at the first match only, so a later
    // one waits until that is spent.
    m_forced.push_back({ins, skip, std::move(answer)});
}

void CardModel::InjectStatus(uint8_t ins, uint16_t status, int skip) {
    // Takes no lock, because Inject does and the mutex is not recursive.
    Inject(ins, Status(status), skip);
}

void CardModel::SetTransportKey(Bytes key) {
    std::lock_guard lock(m_mutex);
    m_transportKey = std::move(key);
}

void CardModel::SetMemoryCode(uint8_t code) {
    std::lock_guard lock(m_mutex);
    m_memoryCode = code;
}

void CardModel::EraseFileSystem() {
    std::lock_guard lock(m_mutex);
    Erase();
}

void CardModel::Erase() {
    m_root->children.clear();
    // The master file object stays, so m_currentDirectory has something to point to; this flag is
    // what makes Walk find nothing, even for an empty path.
    m_hasFileSystem = false;
    m_pinKeys.clear();
    m_currentDirectory = m_root.get();
    m_currentFile = nullptr;
    m_verifiedPinFile = nullptr;
}

std::vector<Exchange> CardModel::Log() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::string CardModel::LogText() const {
    std::string text;
    // Log returns a copy, so the text is built without holding the lock.
    for (const auto& exchange : Log())
        text += "> " + Hex(exchange.command) + "\n< " + Hex(exchange.response) + "\n";
    return text;
}

void CardModel::ClearLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

CardModel::File* CardModel::Walk(const std::vector<uint16_t>& path) const {
    File* file = m_hasFileSystem ? m_root.get() : nullptr;
    for (const uint16_t id : path) {
        // Once an id is not found, null carries through the rest of the path. An empty path gives
        // the master file.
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

std::optional<int> CardModel::FileSize(const std::vector<uint16_t>& path) const {
    std::lock_guard lock(m_mutex);
    const File* file = Walk(path);
    if (!file)
        return std::nullopt;
    // Only the master file has no parent.
    return file->parent ? file->size : FreeSpace(*file);
}

void CardModel::SetFileContent(const std::vector<uint16_t>& path, Bytes content) {
    std::lock_guard lock(m_mutex);
    File* file = Walk(path);
    if (file && !file->directory) {
        // Keeps data exactly as long as size, which the bounds checks in ReadBinary and
        // UpdateBinary rely on: 3 bytes put into an 8-byte file gain 5 zeros, and longer content
        // is cut.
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
    // The selection may lie in the subtree just freed, so it goes back to the master file.
    m_currentDirectory = m_root.get();
    m_currentFile = nullptr;
}

std::optional<std::pair<Bytes, int>> CardModel::PinKey(uint8_t id) const {
    std::lock_guard lock(m_mutex);
    const auto key = m_pinKeys.find(id);
    if (key == m_pinKeys.end())
        return std::nullopt;
    return std::pair{key->second.secret, static_cast<int>(key->second.tries)};
}

Bytes CardModel::Transmit(std::span<const uint8_t> command) {
    std::lock_guard lock(m_mutex);
    Bytes response;
    const auto forced = command.size() >= 2
                            ? std::find_if(m_forced.begin(), m_forced.end(),
                                           [&](const Forced& f) { return f.ins == command[1]; })
                            : m_forced.end();
    if (forced != m_forced.end() && forced->skip > 0) {
        // With skip 2, two commands run normally while this counts down, and the third gets the
        // forced answer.
        --forced->skip;
        response = Process(command);
    } else if (forced != m_forced.end()) {
        // Process is not run, so the card's selection and pending data stay as they were.
        response = forced->answer;
        m_forced.erase(forced);
    } else {
        response = Process(command);
    }
    m_log.push_back({Bytes(command.begin(), command.end()), response});
    return response;
}

Bytes CardModel::Process(std::span<const uint8_t> apdu) {
    if (apdu.size() < 4)
        return Status(0x6700);
    Command command{apdu[0], apdu[1], apdu[2], apdu[3], {}, -1};
    // Five bytes are header and Le; the fifth is never taken as an Lc of 0.
    if (apdu.size() == 5) {
        command.le = apdu[4];
    } else if (apdu.size() > 5) {
        // The data must end the APDU exactly: 00 A4 00 00 02 3F 00 has 5 + 2 = 7 bytes and passes,
        // while a further Le byte brings 6700.
        if (apdu.size() != 5u + apdu[4])
            return Status(0x6700);
        // A view of the caller's bytes, valid only during this call.
        command.data = apdu.subspan(5);
    }
    // A well-formed command other than GET RESPONSE drops answer data not yet fetched.
    if (command.ins != 0xC0)
        m_pending.clear();
    switch (m_family) {
    case CardFamily::Payflex:
        return ProcessPayflex(command);
    case CardFamily::Starcos:
        return ProcessStarcos(command);
    case CardFamily::Multiflex:
        break;
    }
    return ProcessMultiflex(command);
}

// Selection by file id looks at the master file, the current directory, its children, its parent and the
// parent's children.
CardModel::File* CardModel::FindForSelect(uint16_t id) const {
    // The master file is found from any depth, even when it is not the parent.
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
    // Direct children are enough, since a directory is charged to its parent at its full size. A
    // 100-byte directory with files of 20 and 30 bytes has 100 - 36 - 46 = 18 left.
    for (const auto& child : directory.children)
        used += child->size + kFileOverhead;
    return (directory.parent ? directory.size : m_capacity) - used;
}

Bytes CardModel::Select(std::span<const uint8_t> data, bool answerData) {
    if (data.size() != 2)
        return Status(0x6700);
    File* file = FindForSelect(Word(data, 0));
    if (!file)
        return Status(0x6A82);
    if (file->directory) {
        m_currentDirectory = file;
        m_currentFile = nullptr;
    } else {
        // The file may come from the parent directory, so the current directory moves along with
        // it.
        m_currentDirectory = file->parent;
        m_currentFile = file;
    }
    if (!answerData)
        return Status(0x9000);
    return Pending(m_family == CardFamily::Starcos ? StarcosInformation(*file) : MultiflexInformation(*file));
}

// Answer data as a card speaking T=0 gives it: 61xx, then GET RESPONSE; under T=1 it comes at once.
Bytes CardModel::Pending(Bytes information) {
    if (m_family == CardFamily::Starcos && SpeaksT1())
        return WithStatus(std::move(information), 0x9000);
    m_pending = std::move(information);
    return {0x61, static_cast<uint8_t>(m_pending.size())};
}

Bytes CardModel::GetResponse(uint8_t length) {
    if (m_pending.empty())
        return Status(0x6985);
    // Le 0 asks for 256. With 10 bytes pending it is answered 6C 0A and the data is kept, so the
    // host can ask again with 0A. Asking for fewer gives that many and drops the rest.
    const size_t wanted = length == 0 ? 256 : length;
    if (wanted > m_pending.size())
        return {0x6C, static_cast<uint8_t>(m_pending.size())};
    Bytes response(m_pending.begin(), m_pending.begin() + wanted);
    m_pending.clear();
    return WithStatus(std::move(response), 0x9000);
}

bool CardModel::MayAccess(const File& file, bool update) const {
    // The high nibble governs reading, the low one updating: the serial number file's 0F lets
    // everyone read and no one update.
    const uint8_t nibble = update ? file.access[1] & 0x0F : file.access[1] >> 4;
    // Access condition nibbles: 0 always, 1 after the card holder PIN, F never; others are allowed.
    if (nibble == 0xF)
        return false;
    if (nibble != 0x1)
        return true;
    // A verified PIN covers the directory holding its PIN file and everything below: one in the
    // master file opens the whole card, one in a subdirectory only that subtree.
    for (const File* directory = file.parent; directory; directory = directory->parent) {
        if (m_verifiedPinFile && m_verifiedPinFile->parent == directory)
            return true;
    }
    return false;
}

Bytes CardModel::ReadBinary(int offset, int length) {
    // Selection is checked before access and access before range, so the first failure decides the
    // status word.
    if (!m_currentFile || m_currentFile->recordLength != 0)
        return Status(0x6986);
    if (!MayAccess(*m_currentFile, false))
        return Status(0x6982);
    if (offset + length > m_currentFile->size)
        return Status(0x6B00);
    return WithStatus(
        Bytes(m_currentFile->data.begin() + offset, m_currentFile->data.begin() + offset + length), 0x9000);
}

Bytes CardModel::UpdateBinary(int offset, std::span<const uint8_t> data) {
    if (!m_currentFile || m_currentFile->recordLength != 0)
        return Status(0x6986);
    if (!MayAccess(*m_currentFile, true))
        return Status(0x6982);
    // A write may reach the end of the file but not extend it: in an 8-byte file, 4 bytes fit at
    // offset 4 and bring 6B00 at offset 5.
    if (offset + static_cast<int>(data.size()) > m_currentFile->size)
        return Status(0x6B00);
    std::copy(data.begin(), data.end(), m_currentFile->data.begin() + offset);
    return Status(0x9000);
}

// A new file in the current directory: 6A80 when the id is taken (6A89 on Starcos), 6A84 when it does not
// fit.
Bytes CardModel::AddFile(uint16_t id, bool directory, int size, int recordLength,
                         std::array<uint8_t, 4> access) {
    // 3F00 is reserved because FindForSelect resolves it to the master file.
    if (id == kMasterFileId || m_currentDirectory->Child(id))
        return Status(m_family == CardFamily::Starcos ? 0x6A89 : 0x6A80);
    if (size + kFileOverhead > FreeSpace(*m_currentDirectory))
        return Status(0x6A84);
    auto file = std::make_unique<File>();
    file->id = id;
    file->directory = directory;
    file->size = size;
    file->recordLength = recordLength;
    if (!directory)
        file->data.assign(size, 0);
    file->access = access;
    file->parent = m_currentDirectory;
    // Children are held by pointer, so the File addresses kept as parents and as the selection
    // stay valid when the vector grows. The new file is not selected.
    m_currentDirectory->children.push_back(std::move(file));
    return Status(0x9000);
}

Bytes CardModel::DeleteFile(std::span<const uint8_t> data) {
    if (data.size() != 2)
        return Status(0x6700);
    const uint16_t id = Word(data, 0);
    // Only direct children can be deleted; a directory owns its children, so they go with it.
    auto& children = m_currentDirectory->children;
    const auto found =
        std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->id == id; });
    if (found == children.end())
        return Status(0x6A82);
    if (m_verifiedPinFile && m_verifiedPinFile->parent == found->get())
        m_verifiedPinFile = nullptr;
    children.erase(found);
    // The current file may be the one just freed. The current directory is its parent and stays
    // valid.
    m_currentFile = nullptr;
    return Status(0x9000);
}

} // namespace corvane::vcard
