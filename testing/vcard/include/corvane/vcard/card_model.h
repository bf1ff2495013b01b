// A small ISO 7816 file-system card that answers command APDUs: a master file 3F00 with an 8-byte serial
// number file 0002, directories and files created by the host, a card holder PIN with its unblock PIN kept in
// a PIN file 0000, T=0 style 61xx answers to SELECT with GET RESPONSE, and answers a test can force.
#pragma once

#include <array>
#include <cstdint>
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

class CardModel {
public:
    // A card with this ATR and serial number and this many bytes of file space in the master file.
    explicit CardModel(Bytes atr,
                       std::array<uint8_t, 8> serial = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80},
                       int capacity = 8192);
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
    // The key that VERIFY KEY checks; empty: the card has none.
    void SetTransportKey(Bytes key);

    // Every exchange so far, and the same as text: "> C0 A4 00 00 02 3F 00" and "< 61 10" lines.
    std::vector<Exchange> Log() const;
    std::string LogText() const;
    void ClearLog();

    // Files by path from the master file (3F00 itself is left out of the path).
    std::optional<Bytes> FileContent(const std::vector<uint16_t>& path) const;
    bool Exists(const std::vector<uint16_t>& path) const;
    void SetFileContent(const std::vector<uint16_t>& path, Bytes content);
    void Remove(const std::vector<uint16_t>& path);

private:
    struct File;
    struct Forced {
        uint8_t ins;
        int skip;
        Bytes answer;
    };

    Bytes Process(std::span<const uint8_t> command);
    Bytes Select(std::span<const uint8_t> data);
    Bytes GetResponse(uint8_t length);
    Bytes ReadBinary(int offset, int length);
    Bytes UpdateBinary(int offset, std::span<const uint8_t> data);
    Bytes CreateFile(std::span<const uint8_t> data);
    Bytes DeleteFile(std::span<const uint8_t> data);
    Bytes VerifyPin(std::span<const uint8_t> data);
    Bytes VerifyKey(std::span<const uint8_t> data);
    Bytes ChangePin(std::span<const uint8_t> data, bool unblock);

    File* FindForSelect(uint16_t id) const;
    File* PinFile() const;
    bool MayAccess(const File& file, bool update) const;
    int FreeSpace(const File& directory) const;
    Bytes Fci(const File& file) const;
    File* Walk(const std::vector<uint16_t>& path) const;

    mutable std::mutex m_mutex;
    Bytes m_atr;
    std::unique_ptr<File> m_root;
    int m_capacity;
    File* m_currentDirectory;
    File* m_currentFile = nullptr;
    Bytes m_pending;
    const File* m_verifiedPinFile = nullptr;
    Bytes m_transportKey;
    std::vector<Forced> m_forced;
    std::vector<Exchange> m_log;
};

// Hex text of bytes, "C0 A4 00 00".
std::string Hex(std::span<const uint8_t> bytes);

} // namespace corvane::vcard
