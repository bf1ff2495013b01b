// Multiflex and Cryptoflex cards: serial number, card holder PIN, and the suite's directory with its keybook
// and format block, as command APDUs through the reader's Data operation.
#include "corvane/smartcard/card_multiflex.h"

#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"
#include "secure_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>

using corvane::smartcard::Wipe;
using corvane::smartcard::WipeAndClear;

namespace {

constexpr BYTE kClassIso = 0xC0;
constexpr BYTE kClassProprietary = 0xF0;
constexpr WORD kMasterFile = 0x3F00;
constexpr WORD kSerialFile = 0x0002;
constexpr WORD kPinFile = 0x0000;
constexpr WORD kKeybookFile = 0xA001;
constexpr WORD kFormatFile = 0xA002;
constexpr WORD kDirectoryIds[] = {0xA000, 0xA010, 0xA020, 0xA030};
constexpr int kPinFieldLength = 8;
constexpr int kPinFileLength = 23;
constexpr int kKeybookHeaderLength = 3;
constexpr int kDirectoryOverhead = 16;
constexpr int kPinFileOverhead = 40;
constexpr int kFormatLength = 8;
constexpr int kWriteChunk = 32;
constexpr int kReadChunk = 64;
constexpr BYTE kKeybookPresent = 0x01;
constexpr BYTE kKeybookEmpty = 0xFF;

// Largest answer a short APDU can bring: 256 data bytes and the status word.
constexpr unsigned short kAnswerCapacity = 258;

constexpr WORD kSwOk = 0x9000;
constexpr WORD kSwWrongPin = 0x6300;
constexpr WORD kSwPinUnusable = 0x6981;
constexpr WORD kSwAccessDenied = 0x6982;
constexpr WORD kSwPinBlocked = 0x6983;
constexpr WORD kSwDataRefused = 0x6A80;
constexpr WORD kSwFileFull = 0x6A84;
constexpr WORD kSwMemoryFailure = 0x6581;

bool IsPinLength(int length) {
    return length >= 4 && length <= kPinFieldLength;
}

// A PIN as the card wants it: the PIN, then FF bytes up to eight.
void PutPinField(BYTE* field, const unsigned char* pin, int length) {
    std::memset(field, 0xFF, kPinFieldLength);
    std::memcpy(field, pin, length);
}

BYTE High(int value) {
    return static_cast<BYTE>((value >> 8) & 0xFF);
}
BYTE Low(int value) {
    return static_cast<BYTE>(value & 0xFF);
}

// A command APDU buffer that is wiped when it goes, since some carry PINs.
struct Command {
    std::array<BYTE, 5 + 255> bytes{};
    unsigned short length = 0;

    Command(BYTE cla, BYTE ins, BYTE p1, BYTE p2) : bytes{cla, ins, p1, p2}, length(4) {}
    ~Command() { Wipe(bytes.data(), bytes.size()); }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    void Add(BYTE value) { bytes[length++] = value; }
    void Add(const BYTE* data, int count) {
        std::memcpy(bytes.data() + length, data, count);
        length = static_cast<unsigned short>(length + count);
    }
};

} // namespace

// The card's answer to one command: the reader's result and the bytes, the status word last.
struct CSCTMultiflex::Answer {
    LONG result = SC_E_UNKNOWN_ERROR;
    unsigned short length = 0;
    std::array<BYTE, kAnswerCapacity> bytes{};

    ~Answer() { Wipe(bytes.data(), bytes.size()); }

    // A usable answer: the reader delivered it and it holds at least the status word.
    bool Ok() const { return result == SC_READER_OK && length >= 2 && length <= bytes.size(); }
    WORD Status() const { return Ok() ? static_cast<WORD>(bytes[length - 2] << 8 | bytes[length - 1]) : 0; }
    bool Is(WORD status) const { return Ok() && Status() == status; }
    // SW1 = 61: the card holds an answer of SW2 bytes for GET RESPONSE.
    bool HasResponse() const { return Ok() && bytes[length - 2] == 0x61; }
    BYTE PendingLength() const { return bytes[length - 1]; }
    int DataLength() const { return Ok() ? length - 2 : 0; }
    // Data bytes at and after offset, as one big-endian 16-bit value; only when the card sent them.
    bool Word(int offset, int* value) const {
        if (DataLength() < offset + 2)
            return false;
        *value = bytes[offset] << 8 | bytes[offset + 1];
        return true;
    }
};

namespace {

// The card result of an answer to a PIN command.
int PinResult(WORD status, bool ok) {
    if (!ok)
        return SCT_E_FAILED;
    if (status == kSwPinBlocked)
        return SCT_E_PIN_BLOCKED;
    if ((status & 0xFF00) == kSwWrongPin)
        return SCT_E_WRONG_PIN;
    if (status == kSwPinUnusable)
        return SCT_E_PIN_UNUSABLE;
    if (status == kSwOk)
        return SCT_OK;
    return SCT_E_FAILED;
}

// The card result of a keybook or format read or write that did not answer 9000.
int TransferFailure(WORD status) {
    return status == kSwAccessDenied ? SCT_E_ACCESS_DENIED : SCT_E_FAILED;
}

} // namespace

CSCTMultiflex::CSCTMultiflex(CSmartcardTerminalAPI* reader) : CSmartcardTokenAPI(reader) {}

CSCTMultiflex::CSCTMultiflex(const CSCTMultiflex& other) = default;

CSCTMultiflex& CSCTMultiflex::operator=(const CSCTMultiflex& other) {
    if (this != &other) {
        WipeAndClear(m_pin);
        WipeAndClear(m_unblockPin);
        CSmartcardTokenAPI::operator=(other);
        m_pin = other.m_pin;
        m_unblockPin = other.m_unblockPin;
        m_directoryId = other.m_directoryId;
        m_keybookCapacity = other.m_keybookCapacity;
        m_keybookLength = other.m_keybookLength;
        m_cardFreeSpace = other.m_cardFreeSpace;
        m_directorySize = other.m_directorySize;
    }
    return *this;
}

CSCTMultiflex::~CSCTMultiflex() {
    WipeAndClear(m_pin);
    WipeAndClear(m_unblockPin);
}

void CSCTMultiflex::SetPIN(const unsigned char* pin, int length) {
    WipeAndClear(m_pin);
    if (pin && length > 0)
        m_pin.assign(pin, pin + length);
}

void CSCTMultiflex::SetUnblockPIN(const unsigned char* pin, int length) {
    WipeAndClear(m_unblockPin);
    if (pin && length > 0)
        m_unblockPin.assign(pin, pin + length);
}

unsigned long CSCTMultiflex::GetFlags() {
    return 0x3FB;
}

int CSCTMultiflex::GetMinPINLen() {
    return 4;
}

int CSCTMultiflex::GetMaxPINLen() {
    return kPinFieldLength;
}

// --- exchanges ---

CSCTMultiflex::Answer CSCTMultiflex::Exchange(const BYTE* command, unsigned short length,
                                              unsigned short expected) {
    Answer answer;
    unsigned char dad = 0;
    unsigned char sad = 2;
    answer.length = std::min<unsigned short>(expected, kAnswerCapacity);
    answer.result =
        m_reader->Data(&dad, &sad, length, const_cast<BYTE*>(command), &answer.length, answer.bytes.data());
    if (answer.result != SC_READER_OK || answer.length > answer.bytes.size())
        answer.length = 0;
    return answer;
}

CSCTMultiflex::Answer CSCTMultiflex::Select(WORD fileId) {
    Command command(kClassIso, 0xA4, 0x00, 0x00);
    command.Add(2);
    command.Add(High(fileId));
    command.Add(Low(fileId));
    return Exchange(command.bytes.data(), command.length, 2);
}

CSCTMultiflex::Answer CSCTMultiflex::GetResponse(BYTE length) {
    const BYTE command[] = {kClassIso, 0xC0, 0x00, 0x00, length};
    const unsigned short expected = length == 0 ? 256 : length;
    return Exchange(command, sizeof command, static_cast<unsigned short>(expected + 2));
}

CSCTMultiflex::Answer CSCTMultiflex::ReadBinary(int offset, int length) {
    const BYTE command[] = {kClassIso, 0xB0, High(offset), Low(offset), Low(length)};
    return Exchange(command, sizeof command, static_cast<unsigned short>(length + 2));
}

CSCTMultiflex::Answer CSCTMultiflex::UpdateBinary(int offset, const BYTE* data, int length) {
    Command command(kClassIso, 0xD6, High(offset), Low(offset));
    command.Add(Low(length));
    command.Add(data, length);
    return Exchange(command.bytes.data(), command.length, 2);
}

CSCTMultiflex::Answer CSCTMultiflex::Create(const BYTE (&command)[21]) {
    m_reader->SetNextLong();
    return Exchange(command, sizeof command, 2);
}

// --- navigation ---

int CSCTMultiflex::GotoRoot() {
    m_cardFreeSpace = -1;
    const Answer selected = Select(kMasterFile);
    if (!selected.HasResponse())
        return 1;
    const Answer response = GetResponse(selected.PendingLength());
    int freeSpace = 0;
    if (!response.Is(kSwOk) || !response.Word(2, &freeSpace))
        return 1;
    m_cardFreeSpace = freeSpace;
    return 0;
}

void CSCTMultiflex::FindOstrelDirectory() {
    if (m_directoryId != 0 || GotoRoot() != 0)
        return;
    for (const WORD id : kDirectoryIds) {
        const Answer selected = Select(id);
        if (!selected.HasResponse())
            continue;
        const Answer response = GetResponse(selected.PendingLength());
        if (!response.Is(kSwOk) || response.DataLength() < 16 || response.bytes[14] != 0)
            continue;
        const bool empty = response.bytes[15] == 0;
        const bool holdsKeybook = response.bytes[15] == 1 && Select(kKeybookFile).HasResponse();
        if (empty || holdsKeybook) {
            m_directoryId = id;
            return;
        }
    }
}

int CSCTMultiflex::CreateOstrelDirectory(int size) {
    if (m_directoryId != 0 || size < 1)
        return 1;
    const int directorySize = 4 * ((size - 21) / 4);
    // Too small for even the keybook's header, or too large for the card's 16-bit size field.
    if (directorySize < kDirectoryOverhead + kKeybookHeaderLength + 1 || directorySize > 0xFFFF)
        return SCT_E_NO_ROOM;
    m_keybookCapacity = directorySize - kDirectoryOverhead;
    Answer last;
    for (const WORD id : kDirectoryIds) {
        const BYTE command[21] = {kClassProprietary,
                                  0xE0,
                                  0xFF,
                                  0x00,
                                  0x10,
                                  0x00,
                                  0x00,
                                  High(directorySize),
                                  Low(directorySize),
                                  High(id),
                                  Low(id),
                                  0x38,
                                  0x00,
                                  0x00,
                                  0x00,
                                  0x00,
                                  0x01,
                                  0x03,
                                  0x00,
                                  0x00,
                                  0x00};
        last = Create(command);
        if (last.Is(kSwOk)) {
            m_directoryId = id;
            return SCT_OK;
        }
        if (!last.Is(kSwDataRefused))
            break;
    }
    m_keybookCapacity = 0;
    const WORD status = last.Status();
    if (status == kSwMemoryFailure || status == kSwFileFull)
        return SCT_E_NO_ROOM;
    if (status == kSwAccessDenied)
        return SCT_E_SECOND_PIN;
    return SCT_E_FAILED;
}

int CSCTMultiflex::GotoOstrelDirectory() {
    FindOstrelDirectory();
    if (m_directoryId == 0 || GotoRoot() != 0)
        return 1;
    const Answer selected = Select(m_directoryId);
    if (!selected.HasResponse())
        return 1;
    const Answer response = GetResponse(selected.PendingLength());
    int size = 0;
    if (!response.Is(kSwOk) || !response.Word(2, &size))
        return 1;
    m_directorySize = size;
    return 0;
}

int CSCTMultiflex::CreateKeybookFile() {
    if (m_directorySize < 1)
        return SCT_E_SETUP_FAILED;
    int fileSize = m_directorySize - kDirectoryOverhead;
    const bool protect = !m_pin.empty() && !m_unblockPin.empty();
    if (protect)
        fileSize -= kPinFileOverhead;
    if (fileSize <= kKeybookHeaderLength || fileSize > 0xFFFF)
        return SCT_E_SETUP_FAILED;
    if (protect) {
        const int created = CreateKey(m_pin.data(), static_cast<int>(m_pin.size()), m_unblockPin.data(),
                                      static_cast<int>(m_unblockPin.size()));
        if (created != SCT_OK)
            return created;
    }
    const BYTE a = protect ? 0xFF : 0x3F;
    const BYTE b = protect ? 0x11 : 0x00;
    const BYTE command[21] = {kClassProprietary,
                              0xE0,
                              0x00,
                              0x00,
                              0x10,
                              0x00,
                              0x00,
                              High(fileSize),
                              Low(fileSize),
                              High(kKeybookFile),
                              Low(kKeybookFile),
                              0x01,
                              a,
                              b,
                              b,
                              b,
                              0x01,
                              0x03,
                              0x00,
                              0x00,
                              0x00};
    m_keybookCapacity = fileSize - kKeybookHeaderLength;
    return Create(command).Is(kSwOk) ? SCT_OK : SCT_E_SETUP_FAILED;
}

int CSCTMultiflex::OpenKeybookFile() {
    m_keybookCapacity = 0;
    if (GotoOstrelDirectory() != 0)
        return 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Answer selected = Select(kKeybookFile);
        if (selected.HasResponse()) {
            const Answer response = GetResponse(selected.PendingLength());
            int fileSize = 0;
            if (!response.Is(kSwOk) || !response.Word(2, &fileSize) || fileSize < kKeybookHeaderLength)
                return 1;
            m_keybookCapacity = fileSize - kKeybookHeaderLength;
            return 0;
        }
        if (attempt == 0)
            CreateKeybookFile();
    }
    return 1;
}

int CSCTMultiflex::CreateFormatFile() {
    const BYTE command[21] = {kClassProprietary,
                              0xE0,
                              0x00,
                              0x00,
                              0x10,
                              0x00,
                              0x00,
                              0x00,
                              0x08,
                              High(kFormatFile),
                              Low(kFormatFile),
                              0x01,
                              0x3F,
                              0x00,
                              0x00,
                              0x00,
                              0x01,
                              0x03,
                              0x00,
                              0x00,
                              0x00};
    return Create(command).Is(kSwOk) ? SCT_OK : SCT_E_SETUP_FAILED;
}

int CSCTMultiflex::OpenFormatFile(int create) {
    if (GotoRoot() != 0)
        return 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Answer selected = Select(kFormatFile);
        if (selected.HasResponse()) {
            GetResponse(selected.PendingLength());
            return 0;
        }
        if (!create || attempt > 0)
            break;
        CreateFormatFile();
    }
    return 1;
}

// --- operations ---

int CSCTMultiflex::GetSerial(char* buffer, int size) {
    if (!buffer || size < 8)
        return 0;
    buffer[0] = 0;
    if (!m_reader || GotoRoot() != 0)
        return SCT_E_NO_ROOT;
    if (!Select(kSerialFile).HasResponse())
        return SCT_E_NOT_READ;
    const Answer serial = ReadBinary(0, 8);
    if (!serial.Is(kSwOk) || serial.DataLength() < 8)
        return SCT_E_NOT_READ;
    std::memcpy(buffer, serial.bytes.data(), 8);
    return 8;
}

int CSCTMultiflex::GetCardFreeSpace() {
    if (!m_reader)
        return SCT_E_NO_READER;
    GotoRoot();
    return m_cardFreeSpace;
}

CSCTMultiflex::Answer CSCTMultiflex::PinCommand(BYTE cla, BYTE ins, const unsigned char* first, int firstLen,
                                                const unsigned char* second, int secondLen) {
    Command command(cla, ins, 0x00, 0x01);
    command.Add(second ? 2 * kPinFieldLength : kPinFieldLength);
    PutPinField(command.bytes.data() + command.length, first, firstLen);
    command.length += kPinFieldLength;
    if (second) {
        PutPinField(command.bytes.data() + command.length, second, secondLen);
        command.length += kPinFieldLength;
    }
    return Exchange(command.bytes.data(), command.length, 2);
}

int CSCTMultiflex::Verify(int which, const unsigned char* pin, int pinLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!pin || !IsPinLength(pinLen))
        return SCT_E_PIN_LENGTH;
    const Answer answer = which == 0 ? PinCommand(kClassIso, 0x20, pin, pinLen, nullptr, 0)
                                     : PinCommand(kClassProprietary, 0x2A, pin, pinLen, nullptr, 0);
    return PinResult(answer.Status(), answer.Ok());
}

// CHANGE PIN and UNBLOCK PIN: a PIN that proves the right, then the new PIN.
int CSCTMultiflex::ReplacePin(BYTE ins, const unsigned char* proof, int proofLen, const unsigned char* newPin,
                              int newLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!newPin || newLen == 0)
        return SCT_E_SECOND_PIN;
    if (!proof || !IsPinLength(proofLen) || !IsPinLength(newLen))
        return SCT_E_PIN_LENGTH;
    const Answer answer = PinCommand(kClassProprietary, ins, proof, proofLen, newPin, newLen);
    return PinResult(answer.Status(), answer.Ok());
}

int CSCTMultiflex::ChangeKey(const unsigned char* oldPin, int oldLen, const unsigned char* newPin,
                             int newLen) {
    return ReplacePin(0x24, oldPin, oldLen, newPin, newLen);
}

int CSCTMultiflex::UnblockKey(const unsigned char* unblockPin, int unblockLen, const unsigned char* newPin,
                              int newLen) {
    return ReplacePin(0x2C, unblockPin, unblockLen, newPin, newLen);
}

int CSCTMultiflex::CreateKey(const unsigned char* pin, int pinLen, const unsigned char* unblockPin,
                             int unblockLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!pin || !IsPinLength(pinLen))
        return SCT_E_PIN_LENGTH;
    if (!unblockPin || unblockLen == 0)
        return SCT_E_NO_UNBLOCK_PIN;
    if (!IsPinLength(unblockLen))
        return SCT_E_PIN_LENGTH;

    const BYTE create[21] = {kClassProprietary,
                             0xE0,
                             0xFF,
                             0x00,
                             0x10,
                             0x00,
                             0x00,
                             0x00,
                             kPinFileLength,
                             0x00,
                             0x00,
                             0x01,
                             0x3F,
                             0xF4,
                             0xFF,
                             0x44,
                             0x01,
                             0x03,
                             0xF1,
                             0xFF,
                             0x11};
    const Answer created = Create(create);
    if (!created.Ok())
        return SCT_E_FAILED;
    switch (created.Status()) {
    case kSwOk:
        break;
    case kSwAccessDenied:
        return SCT_E_ACCESS_DENIED;
    case kSwDataRefused:
        return SCT_E_DATA_REFUSED;
    case kSwFileFull:
    case kSwMemoryFailure:
        return SCT_E_NO_ROOM;
    default:
        return SCT_E_FAILED;
    }
    if (!Select(kPinFile).HasResponse())
        return SCT_E_FAILED;

    BYTE content[kPinFileLength] = {0x01, 0xFF, 0xFF};
    PutPinField(content + 3, pin, pinLen);
    content[11] = 0x03;
    content[12] = 0x03;
    PutPinField(content + 13, unblockPin, unblockLen);
    content[21] = 0x03;
    content[22] = 0x03;
    const Answer written = UpdateBinary(0, content, kPinFileLength);
    Wipe(content, sizeof content);
    if (written.Is(kSwOk))
        return SCT_OK;
    if (written.Is(kSwAccessDenied))
        return SCT_E_ACCESS_DENIED;
    if (written.Is(kSwFileFull) || written.Is(kSwMemoryFailure))
        return SCT_E_NO_ROOM;
    return SCT_E_FAILED;
}

int CSCTMultiflex::OstrelSetup(int size, const unsigned char* pin, int pinLen,
                               const unsigned char* unblockPin, int unblockLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    SetPIN(pin, pinLen);
    SetUnblockPIN(unblockPin, unblockLen);
    FindOstrelDirectory();
    if (m_cardFreeSpace == -1)
        return SCT_E_FAILED;
    if (m_directoryId != 0)
        return SCT_E_DATA_REFUSED;
    if (size == 0)
        return SCT_OK;
    if (size < 0)
        return SCT_E_NO_ROOM;
    const int created = CreateOstrelDirectory(size);
    if (created != SCT_OK)
        return created;
    if (GotoOstrelDirectory() != 0)
        return SCT_E_FAILED;
    return CreateKeybookFile();
}

int CSCTMultiflex::RemoveOstrelSetup() {
    if (!m_reader)
        return SCT_E_NO_READER;
    FindOstrelDirectory();
    if (m_directoryId == 0)
        return SCT_OK;
    if (GotoRoot() != 0)
        return SCT_E_FAILED;
    const BYTE command[] = {kClassProprietary, 0xE4, 0x00, 0x00, 0x02, High(m_directoryId),
                            Low(m_directoryId)};
    m_reader->SetNextLong();
    const Answer answer = Exchange(command, sizeof command, 2);
    if (answer.Is(kSwAccessDenied))
        return SCT_E_SECOND_PIN;
    if (!answer.Is(kSwOk))
        return SCT_E_FAILED;
    // The directory is gone: what was learned about it no longer holds.
    m_directoryId = 0;
    m_directorySize = -1;
    m_keybookCapacity = 0;
    m_keybookLength = 0;
    return SCT_OK;
}

int CSCTMultiflex::GetMaxKeybookSize() {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (m_keybookCapacity == 0)
        OpenKeybookFile();
    return m_keybookCapacity;
}

int CSCTMultiflex::WriteKeybookHeader(BYTE marker, int length) {
    const BYTE header[kKeybookHeaderLength] = {marker, Low(length), High(length)};
    const Answer answer = UpdateBinary(0, header, kKeybookHeaderLength);
    return answer.Is(kSwOk) ? SCT_OK : TransferFailure(answer.Status());
}

int CSCTMultiflex::WriteKeybookData(const unsigned char* data, int length, SmartcardProgressProc progress) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!m_reader->IsCardInserted())
        return SCT_E_NO_CARD;
    if (OpenKeybookFile() != 0)
        return SCT_E_FAILED;
    if (length < 0 || (length > 0 && !data) || length > GetMaxKeybookSize())
        return SCT_E_NO_ROOM;

    // The header claims no data until all of it is on the card, so a write that stops half way leaves an
    // empty keybook rather than one whose header promises bytes that are not there.
    int result = WriteKeybookHeader(kKeybookEmpty, 0);
    if (result != SCT_OK)
        return result;

    // A shorter keybook overwrites the tail of an older, longer one with zeros.
    const int total = std::min(std::max(length, m_keybookLength), m_keybookCapacity);
    std::vector<BYTE> image(total, 0);
    if (length > 0)
        std::memcpy(image.data(), data, length);
    m_keybookLength = total;
    for (int done = 0; done < total;) {
        const int chunk = std::min(kWriteChunk, total - done);
        const Answer answer = UpdateBinary(kKeybookHeaderLength + done, image.data() + done, chunk);
        if (!answer.Is(kSwOk))
            return TransferFailure(answer.Status());
        done += chunk;
        if (progress)
            progress(done, total);
    }
    result = WriteKeybookHeader(kKeybookPresent, length);
    if (result == SCT_OK)
        m_keybookLength = length;
    return result;
}

int CSCTMultiflex::ReadKeybookData(unsigned char* data, int length, SmartcardProgressProc progress) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!m_reader->IsCardInserted())
        return SCT_E_NO_CARD;
    if (length < 0 || (length > 0 && !data) || length > GetMaxKeybookSize())
        return SCT_E_NO_ROOM;
    if (OpenKeybookFile() != 0)
        return SCT_E_FAILED;

    if (length > 0)
        std::memset(data, 0, length);
    const Answer header = ReadBinary(0, kKeybookHeaderLength);
    if (!header.Is(kSwOk))
        return TransferFailure(header.Status());
    if (header.DataLength() < kKeybookHeaderLength)
        return SCT_E_FAILED;
    if (header.bytes[0] == kKeybookEmpty) {
        m_keybookLength = 0;
        return SCT_OK;
    }
    if (header.bytes[0] > kKeybookPresent)
        return SCT_E_FAILED;
    const int stored = header.bytes[1] | header.bytes[2] << 8;
    m_keybookLength = stored;
    const int toRead = std::min(stored, length);
    for (int done = 0; done < toRead;) {
        const int chunk = std::min(kReadChunk, toRead - done);
        const Answer answer = ReadBinary(kKeybookHeaderLength + done, chunk);
        if (!answer.Is(kSwOk))
            return TransferFailure(answer.Status());
        if (answer.DataLength() < chunk)
            return SCT_E_FAILED;
        std::memcpy(data + done, answer.bytes.data(), chunk);
        done += chunk;
        if (progress)
            progress(done, stored);
    }
    return SCT_OK;
}

int CSCTMultiflex::WriteFormatData(unsigned char* data, int length) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!m_reader->IsCardInserted())
        return SCT_E_NO_CARD;
    if (OpenFormatFile(1) != 0)
        return SCT_E_FAILED;
    if (length != kFormatLength || !data)
        return SCT_E_NO_ROOM;
    const Answer answer = UpdateBinary(0, data, kFormatLength);
    return answer.Is(kSwOk) ? SCT_OK : TransferFailure(answer.Status());
}

int CSCTMultiflex::ReadFormatData(unsigned char* data, int length) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!m_reader->IsCardInserted())
        return SCT_E_NO_CARD;
    if (OpenFormatFile(0) != 0)
        return SCT_E_FAILED;
    if (length != kFormatLength || !data)
        return SCT_E_NO_ROOM;
    std::memset(data, 0, kFormatLength);
    const Answer answer = ReadBinary(0, kFormatLength);
    if (!answer.Is(kSwOk))
        return TransferFailure(answer.Status());
    if (answer.DataLength() < kFormatLength)
        return SCT_E_FAILED;
    std::memcpy(data, answer.bytes.data(), kFormatLength);
    return SCT_OK;
}

CSCTCryptoflex::CSCTCryptoflex(CSmartcardTerminalAPI* reader) : CSCTMultiflex(reader) {}

CSCTCryptoflex::~CSCTCryptoflex() = default;
