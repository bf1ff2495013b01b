// A small ISO 7816 file-system card that answers command APDUs, in one of three card families:
// - Multiflex (CLA C0 and F0): a master file 3F00 with an 8-byte serial number file 0002, directories and
//   files created by the host, a card holder PIN with its unblock PIN kept in a PIN file 0000, 61xx answers
//   to SELECT with GET RESPONSE;
// - Payflex (CLA 00): record files read and written a record at a time, a serial number record in 0002, a
//   PIN record file 0000 created by the host; SELECT answers 9000, except for the format file A002, which
//   answers 61xx;
// - Starcos (CLA 00 and 80): no master file once its file system is erased (every file command answers
//   6985 until one is created), card data with the serial number and a memory size code, PIN keys 81 (card
//   holder) and 82 (unblock) with retry counts, directories announced and created by the host; SELECT with
//   P2 0C answers 9000 alone, with P2 00 it brings file information, through 61xx and GET RESPONSE under a
//   T=0 ATR and with 9000 directly under a T=1 ATR.
// Tests can force answers to chosen commands.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane::vcard {

using Bytes = std::vector<uint8_t>;

struct Exchange {
    Bytes command;
    Bytes response;
};

enum class CardFamily { Multiflex, Payflex, Starcos };

class CardModel {
public:
    // A card with this ATR and serial number and this many bytes of file space in the master file.
    explicit CardModel(Bytes atr,
                       std::array<uint8_t, 8> serial = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80},
                       int capacity = 8192, CardFamily family = CardFamily::Multiflex);
    ~CardModel();

    Bytes Atr() const;
    // One command APDU in, its answer (data, then SW1 SW2) out.
    Bytes Transmit(std::span<const uint8_t> command);
    // Power-on or reset: the master file is selected again and verified PINs are forgotten.
    void Reset();

    // The next commands with this INS (after `skip` of them pass normally) answer exactly `answer`, which may
    // be a status word alone or fewer than two bytes.
    void Inject(uint8_t ins, Bytes answer, int skip = 0);
    void InjectStatus(uint8_t ins, uint16_t status, int skip = 0);
    // The issuer's key: what Multiflex's VERIFY KEY and Payflex's VERIFY with P2 00 and UNBLOCK check;
    // empty: the card has none.
    void SetTransportKey(Bytes key);
    // Starcos: the memory size code that card data 02 reports in its byte 2.
    void SetMemoryCode(uint8_t code);
    // Starcos: the file system and the PIN keys are gone, as after deleting the master file.
    void EraseFileSystem();

    // Every exchange so far, and the same as text: "> C0 A4 00 00 02 3F 00" and "< 61 10" lines.
    std::vector<Exchange> Log() const;
    std::string LogText() const;
    void ClearLog();

    // Files by path from the master file (3F00 itself is left out of the path).
    std::optional<Bytes> FileContent(const std::vector<uint16_t>& path) const;
    bool Exists(const std::vector<uint16_t>& path) const;
    // A directory's size, or a data file's (for the master file: the card's free space).
    std::optional<int> FileSize(const std::vector<uint16_t>& path) const;
    void SetFileContent(const std::vector<uint16_t>& path, Bytes content);
    void Remove(const std::vector<uint16_t>& path);
    // Starcos: the secret of a PIN key (81, 82) and its tries left; nothing when the key is not written.
    std::optional<std::pair<Bytes, int>> PinKey(uint8_t id) const;

private:
    struct File;
    struct Forced {
        uint8_t ins;
        int skip;
        Bytes answer;
    };
    struct Command;
    struct PinKeyState {
        Bytes secret;
        uint8_t tries;
    };

    Bytes Process(std::span<const uint8_t> apdu);
    Bytes ProcessMultiflex(const Command& command);
    Bytes ProcessPayflex(const Command& command);
    Bytes ProcessStarcos(const Command& command);

    // Shared by the families.
    Bytes Select(std::span<const uint8_t> data, bool answerData);
    Bytes Pending(Bytes information);
    Bytes GetResponse(uint8_t length);
    Bytes ReadBinary(int offset, int length);
    Bytes UpdateBinary(int offset, std::span<const uint8_t> data);
    Bytes AddFile(uint16_t id, bool directory, int size, int recordLength, std::array<uint8_t, 4> access);
    Bytes DeleteFile(std::span<const uint8_t> data);

    // Multiflex.
    Bytes CreateFile(std::span<const uint8_t> data);
    Bytes VerifyPin(std::span<const uint8_t> data);
    Bytes VerifyKey(std::span<const uint8_t> data);
    Bytes ChangePin(std::span<const uint8_t> data, bool unblock);
    Bytes MultiflexInformation(const File& file) const;

    // Payflex.
    Bytes ReadRecord(int record, int length);
    Bytes WriteRecord(std::span<const uint8_t> data);
    Bytes CreateRecordFile(std::span<const uint8_t> data);
    Bytes VerifyPayflex(uint8_t p2, std::span<const uint8_t> data);
    Bytes ChangePayflexPin(std::span<const uint8_t> data);
    Bytes UnblockPayflexPin(std::span<const uint8_t> data);

    // Starcos.
    Bytes CardData(uint8_t p2);
    Bytes CreateStarcos(uint8_t p1, std::span<const uint8_t> data);
    Bytes AnnounceDirectory(int size);
    Bytes WritePinKey(std::span<const uint8_t> data);
    Bytes VerifyPinKey(uint8_t id, std::span<const uint8_t> data);
    Bytes ChangePinKey(uint8_t id, std::span<const uint8_t> data);
    Bytes StarcosInformation(const File& file) const;
    void Erase();
    bool SpeaksT1() const;

    File* FindForSelect(uint16_t id) const;
    File* PinFile() const;
    bool MayAccess(const File& file, bool update) const;
    int FreeSpace(const File& directory) const;
    File* Walk(const std::vector<uint16_t>& path) const;

    mutable std::mutex m_mutex;
    Bytes m_atr;
    CardFamily m_family;
    std::array<uint8_t, 8> m_serial;
    std::unique_ptr<File> m_root;
    bool m_hasFileSystem = true;
    int m_capacity;
    File* m_currentDirectory;
    File* m_currentFile = nullptr;
    Bytes m_pending;
    const File* m_verifiedPinFile = nullptr;
    Bytes m_transportKey;
    uint8_t m_memoryCode = 8;
    std::map<uint8_t, PinKeyState> m_pinKeys;
    std::vector<Forced> m_forced;
    std::vector<Exchange> m_log;
};

// Hex text of bytes, "C0 A4 00 00".
std::string Hex(std::span<const uint8_t> bytes);

} // namespace corvane::vcard
