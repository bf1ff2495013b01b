// Multiflex and Cryptoflex cards: serial number, card holder PIN, and the suite's directory with its keybook
// and format block, as command APDUs through the reader's Data operation.
#include "corvane/smartcard/card_multiflex.h"

#include "card_channel.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"
#include "keybook_file.h"

#include <cstring>

using namespace corvane::smartcard;

namespace {

// Drives the card through a small file tree: the master file holds the serial file, the format
// file and one suite directory, and that directory holds the keybook file. Most operations first
// walk down from the root, because a file is selected relative to the card's current directory,
// and a select counts as successful only when it answers 61xx. The walk also fills the members
// that later steps rely on: free space, directory id, directory size and keybook capacity. Setup
// stores the PINs, looks for a directory, creates one, enters it and then creates the keybook
// file, in that order.
constexpr BYTE kClassIso = 0xC0;
constexpr BYTE kClassProprietary = 0xF0;
constexpr WORD kMasterFile = 0x3F00;
constexpr WORD kSerialFile = 0x0002;
constexpr WORD kPinFile = 0x0000;
constexpr WORD kKeybookFile = 0xA001;
constexpr WORD kFormatFile = 0xA002;
// Tried in this order both when looking for the directory and when creating it.
constexpr WORD kDirectoryIds[] = {0xA000, 0xA010, 0xA020, 0xA030};
// The 23 bytes CreateKey writes: 3 leading bytes, the PIN field of 8, 2 bytes, the unblock PIN
// field of 8, 2 bytes.
constexpr int kPinFileLength = 23;
constexpr int kKeybookHeaderLength = 3;
constexpr int kDirectoryOverhead = 16;
constexpr int kPinFileOverhead = 40;
constexpr int kFormatLength = 8;
constexpr BYTE kTypeFile = 0x01;
constexpr BYTE kTypeDirectory = 0x38;

// The card result of an answer to a PIN command.
int PinResult(const CardAnswer& answer) {
    // The FF00 mask makes 63xx a wrong PIN whatever its low byte, so 63C2 counts too.
    return ResultOf(answer,
                    {{kSwPinBlocked, SCT_E_PIN_BLOCKED},
                     {kSwWrongPin, SCT_E_WRONG_PIN, 0xFF00},
                     {kSwPinUnusable, SCT_E_PIN_UNUSABLE},
                     {kSwOk, SCT_OK}},
                    SCT_E_FAILED);
}

// The card result of a format read or write that did not answer 9000.
int TransferFailure(const CardAnswer& answer) {
    return ResultOf(answer, {{kSwAccessDenied, SCT_E_ACCESS_DENIED}}, SCT_E_FAILED);
}

} // namespace

CSCTMultiflex::CSCTMultiflex(CSmartcardTerminalAPI* reader) : CSCTDirectoryCard(reader) {}

CSCTMultiflex::CSCTMultiflex(const CSCTMultiflex& other) = default;

CSCTMultiflex& CSCTMultiflex::operator=(const CSCTMultiflex& other) = default;

CSCTMultiflex::~CSCTMultiflex() = default;

unsigned long CSCTMultiflex::GetFlags() {
    return SCT_CAP_SUITE_DIRECTORY | SCT_CAP_KEYBOOK | SCT_CAP_FORMAT_BLOCK |
           SCT_CAP_FORMAT_IN_SUITE_DIRECTORY | SCT_CAP_SERIAL | SCT_CAP_VERIFY_PIN | SCT_CAP_CHANGE_PIN |
           SCT_CAP_UNBLOCK_PIN | SCT_CAP_FREE_SPACE;
}

// --- exchanges ---

CardChannel CSCTMultiflex::Iso() {
    // The class byte given here serves the channel's own commands, such as Select and ReadBinary.
    // A CardCommand built with kClassProprietary keeps its own class when sent through the same
    // channel.
    return CardChannel(m_reader, kClassIso);
}

// Built anew for each operation. The callbacks capture this card, so the KeybookFile must not
// outlive it.
KeybookFile CSCTMultiflex::Keybook() {
    return KeybookFile(
        m_reader, kClassIso, m_keybookCapacity, m_keybookLength, [this] { return OpenKeybookFile(); },
        [this] { return GetMaxKeybookSize(); });
}

// CREATE FILE, a long command: size, id, type and four access bytes, then 01 03 and three more bytes.
CardAnswer CSCTMultiflex::Create(BYTE p1, int size, WORD id, BYTE type, const std::array<BYTE, 4>& access,
                                 const std::array<BYTE, 3>& tail) {
    CardCommand command(kClassProprietary, 0xE0, p1, 0x00);
    // The length byte 10 covers 16 bytes: two zeros, size (2), id (2), type (1), access (4), 01 03
    // and the tail (3). The file is made in the card's current directory.
    command.Add(0x10).Add(0x00).Add(0x00).Add(High(size)).Add(Low(size)).Add(High(id)).Add(Low(id)).Add(type);
    command.Add(access.data(), 4).Add(0x01).Add(0x03).Add(tail.data(), 3);
    return Iso().SendLong(command);
}

// --- navigation ---

int CSCTMultiflex::GotoRoot() {
    // Reset first, so that a failed walk leaves -1, which OstrelSetup reads as a root that could
    // not be reached.
    m_cardFreeSpace = -1;
    const CardAnswer selected = Iso().Select(kMasterFile);
    if (!selected.HasResponse())
        return 1;
    const CardAnswer response = Iso().GetResponse(selected.PendingLength());
    int freeSpace = 0;
    // Free space is bytes 2 and 3 of the response: 1F 40 gives 8000.
    if (!response.Is(kSwOk) || !response.Word(2, &freeSpace))
        return 1;
    m_cardFreeSpace = freeSpace;
    return 0;
}

// Keeps the first listed directory that is empty or holds the keybook file. Once an id is known it
// returns without talking to the card, so it neither moves to the root nor renews the free space.
// Callers must do their own navigation afterwards.
void CSCTMultiflex::FindOstrelDirectory() {
    if (m_directoryId != 0 || GotoRoot() != 0)
        return;
    for (const WORD id : kDirectoryIds) {
        const CardAnswer selected = Iso().Select(id);
        if (!selected.HasResponse())
            continue;
        const CardAnswer response = Iso().GetResponse(selected.PendingLength());
        // At least 16 data bytes are needed before bytes 14 and 15 may be read.
        if (!response.Is(kSwOk) || response.DataLength() < 16 || response.bytes[14] != 0)
            continue;
        const bool empty = response.bytes[15] == 0;
        // Selecting the keybook file works here because the candidate directory is the current
        // one.
        const bool holdsKeybook = response.bytes[15] == 1 && Iso().Select(kKeybookFile).HasResponse();
        if (empty || holdsKeybook) {
            m_directoryId = id;
            return;
        }
    }
}

int CSCTMultiflex::CreateOstrelDirectory(int size) {
    if (m_directoryId != 0 || size < 1)
        return 1;
    // Takes 21 off and rounds down to a multiple of 4: a size of 1000 gives 4 * 244 = 976. The
    // smallest size that passes the check below is 41, which gives 20; a size of 40 gives 16 and
    // is refused.
    const int directorySize = 4 * ((size - 21) / 4);
    // Too small for even the keybook's header, or too large for the card's 16-bit size field.
    if (directorySize < kDirectoryOverhead + kKeybookHeaderLength + 1 || directorySize > 0xFFFF)
        return SCT_E_NO_ROOM;
    m_keybookCapacity = directorySize - kDirectoryOverhead;
    CardAnswer last;
    for (const WORD id : kDirectoryIds) {
        last = Create(0xFF, directorySize, id, kTypeDirectory, {0x00, 0x00, 0x00, 0x00});
        if (last.Is(kSwOk)) {
            m_directoryId = id;
            return SCT_OK;
        }
        // Only 6A80 moves on to the next id; any other refusal would not change with the id, so
        // the loop ends and that answer decides the result.
        if (!last.Is(kSwDataRefused))
            break;
    }
    m_keybookCapacity = 0;
    // A denied creation gives SCT_E_SECOND_PIN here, not SCT_E_ACCESS_DENIED as in WriteResult.
    return ResultOf(last,
                    {{kSwMemoryFailure, SCT_E_NO_ROOM},
                     {kSwFileFull, SCT_E_NO_ROOM},
                     {kSwAccessDenied, SCT_E_SECOND_PIN}},
                    SCT_E_FAILED);
}

// On success the suite directory is current and m_directorySize holds the size the card reports,
// and CreateKeybookFile needs both. It starts from the root again since the search may have left
// the card elsewhere.
int CSCTMultiflex::GotoOstrelDirectory() {
    FindOstrelDirectory();
    if (m_directoryId == 0 || GotoRoot() != 0)
        return 1;
    const CardAnswer selected = Iso().Select(m_directoryId);
    if (!selected.HasResponse())
        return 1;
    const CardAnswer response = Iso().GetResponse(selected.PendingLength());
    int size = 0;
    if (!response.Is(kSwOk) || !response.Word(2, &size))
        return 1;
    m_directorySize = size;
    return 0;
}

int CSCTMultiflex::CreateKeybookFile() {
    if (m_directorySize < 1)
        return SCT_E_SETUP_FAILED;
    // For a directory of 976 bytes the file gets 960 and the keybook 957. With both PINs set, 40
    // more go to the PIN file, which leaves 920 and 917.
    int fileSize = m_directorySize - kDirectoryOverhead;
    const bool protect = !m_pin.Empty() && !m_unblockPin.Empty();
    if (protect)
        fileSize -= kPinFileOverhead;
    if (fileSize <= kKeybookHeaderLength || fileSize > 0xFFFF)
        return SCT_E_SETUP_FAILED;
    // The PIN file comes first, so if it fails no keybook file is created.
    if (protect) {
        const int created =
            CreateKey(m_pin.Data(), m_pin.Length(), m_unblockPin.Data(), m_unblockPin.Length());
        if (created != SCT_OK)
            return created;
    }
    // With PINs the access bytes are FF 11 11 11, without them 3F 00 00 00, the same as the format
    // file's.
    const BYTE a = protect ? 0xFF : 0x3F;
    const BYTE b = protect ? 0x11 : 0x00;
    m_keybookCapacity = fileSize - kKeybookHeaderLength;
    const CardAnswer created = Create(0x00, fileSize, kKeybookFile, kTypeFile, {a, b, b, b});
    return created.Is(kSwOk) ? SCT_OK : SCT_E_SETUP_FAILED;
}

// Leaves the keybook file selected and its capacity known. It takes no create flag, unlike
// OpenFormatFile, so opening a keybook that is absent creates it even for a read.
int CSCTMultiflex::OpenKeybookFile() {
    m_keybookCapacity = 0;
    if (GotoOstrelDirectory() != 0)
        return 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const CardAnswer selected = Iso().Select(kKeybookFile);
        if (selected.HasResponse()) {
            const CardAnswer response = Iso().GetResponse(selected.PendingLength());
            int fileSize = 0;
            if (!response.Is(kSwOk) || !response.Word(2, &fileSize) || fileSize < kKeybookHeaderLength)
                return 1;
            m_keybookCapacity = fileSize - kKeybookHeaderLength;
            return 0;
        }
        // The result is not looked at, because the second select shows whether the file now
        // exists.
        if (attempt == 0)
            CreateKeybookFile();
    }
    return 1;
}

int CSCTMultiflex::CreateFormatFile() {
    const CardAnswer created = Create(0x00, kFormatLength, kFormatFile, kTypeFile, {0x3F, 0x00, 0x00, 0x00});
    return created.Is(kSwOk) ? SCT_OK : SCT_E_SETUP_FAILED;
}

// The format file sits directly under the master file, so no suite directory is needed. A create
// of 0 gives a single try and leaves the card unchanged.
int CSCTMultiflex::OpenFormatFile(int create) {
    if (GotoRoot() != 0)
        return 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const CardAnswer selected = Iso().Select(kFormatFile);
        if (selected.HasResponse()) {
            Iso().GetResponse(selected.PendingLength());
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
    if (!Iso().Select(kSerialFile).HasResponse())
        return SCT_E_NOT_READ;
    const CardAnswer serial = Iso().ReadBinary(0, 8);
    if (!serial.Is(kSwOk) || serial.DataLength() < 8)
        return SCT_E_NOT_READ;
    std::memcpy(buffer, serial.bytes.data(), 8);
    return 8;
}

int CSCTMultiflex::GetCardFreeSpace() {
    if (!m_reader)
        return SCT_E_NO_READER;
    // The return value can be ignored: a failed walk leaves m_cardFreeSpace at -1, and that is
    // what the caller gets.
    GotoRoot();
    return m_cardFreeSpace;
}

int CSCTMultiflex::Verify(int which, const unsigned char* pin, int pinLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!pin || !IsPinLength(pinLen))
        return SCT_E_PIN_LENGTH;
    // CardCommand can't be copied; the chosen one is constructed directly in place. A which of 0
    // selects the ISO command, any other value the proprietary one.
    CardCommand command = which == 0 ? CardCommand(kClassIso, 0x20, 0x00, 0x01)
                                     : CardCommand(kClassProprietary, 0x2A, 0x00, 0x01);
    command.Add(kPinFieldLength).AddPin(pin, pinLen);
    return PinResult(Iso().Send(command));
}

// CHANGE PIN and UNBLOCK PIN: a PIN that proves the right, then the new PIN.
int CSCTMultiflex::ReplacePin(BYTE ins, const unsigned char* proof, int proofLen, const unsigned char* newPin,
                              int newLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (const int error = PinPairError(proof, proofLen, newPin, newLen))
        return error;
    CardCommand command(kClassProprietary, ins, 0x00, 0x01);
    // Both fields are padded to eight bytes, so the length is 16 whatever the PIN lengths.
    command.Add(2 * kPinFieldLength).AddPin(proof, proofLen).AddPin(newPin, newLen);
    return PinResult(Iso().Send(command));
}

int CSCTMultiflex::ChangeKey(const unsigned char* oldPin, int oldLen, const unsigned char* newPin,
                             int newLen) {
    return ReplacePin(0x24, oldPin, oldLen, newPin, newLen);
}

int CSCTMultiflex::UnblockKey(const unsigned char* unblockPin, int unblockLen, const unsigned char* newPin,
                              int newLen) {
    return ReplacePin(0x2C, unblockPin, unblockLen, newPin, newLen);
}

// Selects no directory itself: the PIN file is created in whichever one is current, so the caller
// must have moved there.
int CSCTMultiflex::CreateKey(const unsigned char* pin, int pinLen, const unsigned char* unblockPin,
                             int unblockLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (const int error = NewKeyError(pin, pinLen, unblockPin, unblockLen))
        return error;

    const CardAnswer created =
        Create(0xFF, kPinFileLength, kPinFile, kTypeFile, {0x3F, 0xF4, 0xFF, 0x44}, {0xF1, 0xFF, 0x11});
    const int refused = CreateResult(created);
    if (refused != SCT_OK)
        return refused;
    // UPDATE BINARY writes to the selected file, so the new file is selected explicitly before the
    // PINs are sent.
    if (!Iso().Select(kPinFile).HasResponse())
        return SCT_E_FAILED;

    CardCommand update(kClassIso, 0xD6, 0x00, 0x00);
    update.Add(kPinFileLength).Add(0x01).Add(0xFF).Add(0xFF);
    update.AddPin(pin, pinLen).Add(0x03).Add(0x03);
    update.AddPin(unblockPin, unblockLen).Add(0x03).Add(0x03);
    return WriteResult(Iso().Send(update));
}

int CSCTMultiflex::OstrelSetup(int size, const unsigned char* pin, int pinLen,
                               const unsigned char* unblockPin, int unblockLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    // Stored before anything is created, since CreateKeybookFile takes the PINs from the members
    // to decide on protection.
    SetPIN(pin, pinLen);
    SetUnblockPIN(unblockPin, unblockLen);
    FindOstrelDirectory();
    // FindOstrelDirectory returns nothing, so the free space tells whether the root was read.
    if (m_cardFreeSpace == -1)
        return SCT_E_FAILED;
    if (m_directoryId != 0)
        return SCT_E_DATA_REFUSED;
    // A size of 0 keeps the PINs and creates nothing, but an existing directory has already been
    // refused above.
    if (size == 0)
        return SCT_OK;
    if (size < 0)
        return SCT_E_NO_ROOM;
    const int created = CreateOstrelDirectory(size);
    if (created != SCT_OK)
        return created;
    // Creating the directory does not set m_directorySize, and CreateKeybookFile fails without it.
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
    // The search may have left the suite directory current; the delete names it by id from its
    // parent.
    if (GotoRoot() != 0)
        return SCT_E_FAILED;
    CardCommand command(kClassProprietary, 0xE4, 0x00, 0x00);
    command.Add(2).Add(High(m_directoryId)).Add(Low(m_directoryId));
    const int result = ResultOf(Iso().SendLong(command),
                                {{kSwOk, SCT_OK}, {kSwAccessDenied, SCT_E_SECOND_PIN}}, SCT_E_FAILED);
    if (result != SCT_OK)
        return result;
    // The directory is gone: what was learned about it no longer holds.
    m_directoryId = 0;
    // With -1, CreateKeybookFile refuses until GotoOstrelDirectory has read a new size.
    m_directorySize = -1;
    m_keybookCapacity = 0;
    m_keybookLength = 0;
    return SCT_OK;
}

int CSCTMultiflex::GetMaxKeybookSize() {
    return Keybook().MaxSize();
}

int CSCTMultiflex::WriteKeybookData(const unsigned char* data, int length, SmartcardProgressProc progress) {
    return Keybook().Write(data, length, progress);
}

int CSCTMultiflex::ReadKeybookData(unsigned char* data, int length, SmartcardProgressProc progress) {
    return Keybook().Read(data, length, progress);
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
    const CardAnswer answer = Iso().UpdateBinary(0, data, kFormatLength);
    return answer.Is(kSwOk) ? SCT_OK : TransferFailure(answer);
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
    // Cleared before the read, so a failed or short one leaves zeros and not the caller's old
    // bytes.
    std::memset(data, 0, kFormatLength);
    const CardAnswer answer = Iso().ReadBinary(0, kFormatLength);
    if (!answer.Is(kSwOk))
        return TransferFailure(answer);
    // A 9000 answer may still carry fewer bytes than asked for, and those are not passed on.
    if (answer.DataLength() < kFormatLength)
        return SCT_E_FAILED;
    std::memcpy(data, answer.bytes.data(), kFormatLength);
    return SCT_OK;
}

// Works with the commands and state of CSCTMultiflex; the constructor only hands the reader on.
CSCTCryptoflex::CSCTCryptoflex(CSmartcardTerminalAPI* reader) : CSCTMultiflex(reader) {}

CSCTCryptoflex::~CSCTCryptoflex() = default;
