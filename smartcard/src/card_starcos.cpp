// Starcos S21 cards: serial number and memory size from the card's data, the card holder PIN and its unblock
// PIN as card keys, the master file made when the card has none, and the suite's directory 0101 with its
// keybook file 0001, as command APDUs through the reader's Data operation.
#include "corvane/smartcard/card_starcos.h"

#include "card_channel.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"
#include "keybook_file.h"

#include <algorithm>
#include <cstring>

using namespace corvane::smartcard;

namespace {

constexpr BYTE kClassIso = 0x00;
constexpr BYTE kClassCard = 0x80;
constexpr BYTE kSelectNoData = 0x0C;
constexpr BYTE kSelectWithData = 0x00;
constexpr WORD kMasterFile = 0x3F00;
constexpr WORD kDirectory = 0x0101;
constexpr WORD kKeybookFile = 0x0001;
constexpr BYTE kHolderKey = 0x81;
constexpr BYTE kUnblockKey = 0x82;
// The name the suite's directory is created under.
constexpr BYTE kDirectoryName[8] = {'O', 's', 't', 'r', 'e', '1', ' ', ' '};
// What the master file's creation data begins with: a constant of the suite, the same on every card it sets
// up and in every build. It is no secret: anyone watching the line sees it.
constexpr BYTE kMasterFileValue[8] = {'O', 's', 't', 'r', 'e', 'l', 'M', 'F'};
// The directory's own share of its size; the rest goes to the keybook file.
constexpr int kDirectoryOverhead = 160;
constexpr int kKeybookHeaderLength = 3;
// Card data 02 with the status word.
constexpr unsigned short kCardDataAnswer = 18;
// The file information of the keybook file as a T=1 card sends it with the selection.
constexpr unsigned short kFileInformationAnswer = 60;
// The space the card's own structures take from its memory.
constexpr int kCardReserved = 1408;

// The card's memory from the size code of its card data: 8, 4 or 16 KB; -1 for any other code.
int MemoryOfCode(BYTE code) {
    switch (code) {
    case 8:
        return 8192;
    case 9:
        return 4096;
    case 13:
        return 16384;
    default:
        return -1;
    }
}

// The card result of an answer to a PIN command; VERIFY also reads 6985 as a PIN that cannot be used.
int PinResult(const CardAnswer& answer, bool verify) {
    if (verify && answer.Is(kSwConditionsNotMet))
        return SCT_E_PIN_UNUSABLE;
    return ResultOf(answer,
                    {{kSwPinBlocked, SCT_E_PIN_BLOCKED},
                     {kSwWrongPin, SCT_E_WRONG_PIN, 0xFF00},
                     {kSwPinUnusable, SCT_E_PIN_UNUSABLE},
                     {kSwKeyNotFound, SCT_E_PIN_UNUSABLE},
                     {kSwOk, SCT_OK}},
                    SCT_E_FAILED);
}

} // namespace

CSCTStarcos::CSCTStarcos(CSmartcardTerminalAPI* reader) : CSCTDirectoryCard(reader) {}

CSCTStarcos::CSCTStarcos(const CSCTStarcos& other) = default;

CSCTStarcos& CSCTStarcos::operator=(const CSCTStarcos& other) = default;

CSCTStarcos::~CSCTStarcos() = default;

unsigned long CSCTStarcos::GetFlags() {
    return SCT_CAP_SUITE_DIRECTORY | SCT_CAP_KEYBOOK | SCT_CAP_SERIAL | SCT_CAP_VERIFY_PIN |
           SCT_CAP_CHANGE_PIN | SCT_CAP_UNBLOCK_PIN | SCT_CAP_FREE_SPACE;
}

// The card keeps no format block.
int CSCTStarcos::WriteFormatData(unsigned char*, int) {
    return 0;
}

int CSCTStarcos::ReadFormatData(unsigned char*, int) {
    return 0;
}

CardChannel CSCTStarcos::Card() {
    return CardChannel(m_reader, kClassIso);
}

KeybookFile CSCTStarcos::Keybook() {
    return KeybookFile(
        m_reader, kClassIso, m_keybookCapacity, m_keybookLength, [this] { return OpenKeybookFile(); },
        [this] { return GetMaxKeybookSize(); });
}

// --- card data ---

int CSCTStarcos::GetCardFreeSpace() {
    if (!m_reader)
        return SCT_E_NO_READER;
    m_cardFreeSpace = -1;
    CardAnswer answer = Card().Send({kClassCard, 0xF6, 0x00, 0x02, 0x00}, kCardDataAnswer);
    if (answer.HasResponse())
        answer = Card().GetResponse(answer.PendingLength());
    if (!answer.Is(kSwOk) || answer.DataLength() < 3)
        return m_cardFreeSpace;
    const int memory = MemoryOfCode(answer.bytes[2]);
    if (memory > 0)
        m_cardFreeSpace = memory - kCardReserved;
    return m_cardFreeSpace;
}

int CSCTStarcos::GetSerial(char* buffer, int size) {
    if (!buffer || size < 8)
        return 0;
    buffer[0] = 0;
    if (!m_reader)
        return SCT_E_NO_READER;
    const CardAnswer serial = Card().Send({kClassCard, 0xF6, 0x00, 0x00, 0x08}, 10);
    if (!serial.Is(kSwOk) || serial.DataLength() < 8)
        return SCT_E_NOT_READ;
    std::memcpy(buffer, serial.bytes.data(), 8);
    return 8;
}

// --- PINs ---

int CSCTStarcos::Verify(int, const unsigned char* pin, int pinLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!pin || !IsPinLength(pinLen))
        return SCT_E_PIN_LENGTH;
    CardCommand command{kClassIso, 0x20, 0x20, kHolderKey};
    command.Add(kPinFieldLength).AddPin(pin, pinLen);
    return PinResult(Card().Send(command), true);
}

int CSCTStarcos::ReplacePin(BYTE p1, BYTE p2, const unsigned char* proof, int proofLen,
                            const unsigned char* newPin, int newLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (const int error = PinPairError(proof, proofLen, newPin, newLen))
        return error;
    CardCommand command(kClassCard, 0x24, p1, p2);
    command.Add(2 * kPinFieldLength).AddPin(proof, proofLen).AddPin(newPin, newLen);
    return PinResult(Card().Send(command), false);
}

int CSCTStarcos::ChangeKey(const unsigned char* oldPin, int oldLen, const unsigned char* newPin, int newLen) {
    return ReplacePin(0x20, kHolderKey, oldPin, oldLen, newPin, newLen);
}

int CSCTStarcos::UnblockKey(const unsigned char* unblockPin, int unblockLen, const unsigned char* newPin,
                            int newLen) {
    return ReplacePin(0x30, kUnblockKey, unblockPin, unblockLen, newPin, newLen);
}

// One PIN key in the master file, a long command: its id and parameters, then the id again and the secret.
int CSCTStarcos::WritePinKey(BYTE id, BYTE use, BYTE limit, BYTE number, const unsigned char* pin,
                             int pinLen) {
    CardCommand command(kClassCard, 0xF4, 0x00, 0x00);
    command.Add(0x1B).Add(0xC1).Add(0x0C).Add(id).Add(0x00).Add(0x08).Add(0x9F).Add(use).Add(0x9F).Add(limit);
    command.Add(0x00).Add(0x00).Add(0x00).Add(0x00).Add(number);
    command.Add(0xC2).Add(0x0B).Add(id).Add(0x00).Add(0x00).AddPin(pin, pinLen);
    return WriteResult(Card().SendLong(command));
}

int CSCTStarcos::CreateKey(const unsigned char* pin, int pinLen, const unsigned char* unblockPin,
                           int unblockLen) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (const int error = NewKeyError(pin, pinLen, unblockPin, unblockLen))
        return error;
    if (GotoRoot() != 0)
        return SCT_E_FAILED;
    if (const int refused = WritePinKey(kHolderKey, 0x0C, 0x33, 0x01, pin, pinLen))
        return refused;
    return WritePinKey(kUnblockKey, 0x0D, 0xFF, 0x02, unblockPin, unblockLen);
}

// --- navigation ---

int CSCTStarcos::GotoRoot() {
    m_cardFreeSpace = -1;
    CardAnswer selected = Card().Select(kMasterFile, kSelectNoData);
    if (!selected.Ok())
        return 1;
    if (selected.Is(kSwConditionsNotMet)) {
        if (CreateMF() != 0)
            return 1;
        selected = Card().Select(kMasterFile, kSelectNoData);
        if (!selected.Ok())
            return 1;
    }
    return TakeSelection(selected, m_cardFreeSpace);
}

// A selection without answer data: 9000 selected the file. A card that answers 61xx anyway has its
// information fetched, and the size in its bytes 2-3 is taken only when it answered 9000 with them.
int CSCTStarcos::TakeSelection(const CardAnswer& selected, int& size) {
    if (selected.Is(kSwOk))
        return 0;
    if (!selected.HasResponse())
        return 1;
    const CardAnswer response = Card().GetResponse(selected.PendingLength());
    int value = 0;
    if (response.Is(kSwOk) && response.Word(2, &value))
        size = value;
    return 0;
}

// A card without a master file (it answers 6985 to its selection) gets one, in two steps.
int CSCTStarcos::CreateMF() {
    if (m_cardFreeSpace == -1)
        GetCardFreeSpace();
    if (m_cardFreeSpace == -1)
        return 1;
    CardCommand create(kClassCard, 0xE0, 0x00, 0x00);
    create.Add(0x13).Add(kMasterFileValue, sizeof kMasterFileValue);
    create.Add(0x02).Add(0x00).Add(0x00).Add(0x64).Add(0x9F).Add(0x9F).Add(0x9F).Add(0x9F);
    create.Add(0x00).Add(0x00).Add(0x00);
    if (!Card().Send(create).Is(kSwOk))
        return 1;
    Card().Send({kClassCard, 0xE0, 0x02, 0x00, 0x02, High(kMasterFile), Low(kMasterFile)});
    return 0;
}

void CSCTStarcos::FindOstrelDirectory() {
    if (m_directoryId != 0)
        return;
    if (m_cardFreeSpace == -1)
        GetCardFreeSpace();
    if (!Card().Select(kDirectory, kSelectNoData).Is(kSwOk))
        return;
    if (Card().Select(kKeybookFile, kSelectNoData).Is(kSwOk))
        m_directoryId = kDirectory;
}

int CSCTStarcos::CreateOstrelDirectory(int size) {
    if (m_directoryId != 0 || size < 1)
        return 1;
    // The size goes up to the next multiple of 4 and travels in two bytes.
    const long long rounded = 4 * ((static_cast<long long>(size) + 3) / 4);
    if (rounded > 0xFFFF)
        return SCT_E_NO_ROOM;
    const int directorySize = static_cast<int>(rounded);
    GotoRoot();

    CardCommand announce(kClassCard, 0x52, High(directorySize), Low(directorySize));
    announce.Add(0x0B).Add(High(kDirectory)).Add(Low(kDirectory)).Add(0x08).Add(kDirectoryName, 8);
    const CardAnswer announced = Card().Send(announce);
    if (announced.Is(kSwFileFull))
        return SCT_E_NO_ROOM;
    if (announced.Is(kSwAccessDenied))
        return SCT_E_ACCESS_DENIED;

    // A card that refuses these steps shows it when the directory or its keybook file is selected next.
    CardCommand create(kClassCard, 0xE0, 0x01, 0x00);
    create.Add(0x19).Add(High(kDirectory)).Add(Low(kDirectory)).Add(0x08).Add(kDirectoryName, 8);
    create.Add(0x80).Add(0x52).Add(High(directorySize)).Add(Low(directorySize));
    create.Add(0x0B).Add(0x01).Add(0x01).Add(0x08).Add(0x00).Add(0x64).Add(0x9F).Add(0x9F).Add(0x00).Add(
        0x00);
    Card().Send(create);
    Card().Send({kClassCard, 0xE0, 0x02, 0x00, 0x02, High(kDirectory), Low(kDirectory)});
    Card().Select(kDirectory, kSelectNoData);

    m_keybookCapacity = 0;
    const int keybookSize = directorySize - kDirectoryOverhead;
    if (keybookSize <= 0)
        return SCT_OK;
    CardCommand keybook(kClassCard, 0xE0, 0x03, 0x00);
    keybook.Add(0x10).Add(High(kKeybookFile)).Add(Low(kKeybookFile));
    for (int i = 0; i < 9; ++i)
        keybook.Add(0x9F);
    keybook.Add(0x00).Add(0x01).Add(0x81).Add(High(keybookSize)).Add(Low(keybookSize));
    const int created =
        ResultOf(Card().Send(keybook), {{kSwOk, SCT_OK}, {kSwFileFull, SCT_E_NO_ROOM}}, SCT_E_FAILED);
    if (created != SCT_OK)
        return created;
    // The file's first bytes are the keybook's header: the data gets the rest, as when the file is opened.
    m_keybookCapacity = std::max(keybookSize - kKeybookHeaderLength, 0);
    return SCT_OK;
}

int CSCTStarcos::GotoOstrelDirectory() {
    FindOstrelDirectory();
    if (m_directoryId == 0 || GotoRoot() != 0)
        return 1;
    return TakeSelection(Card().Select(kDirectory, kSelectNoData), m_directorySize);
}

// The keybook file's information: with the selection under T=1, through 61xx and GET RESPONSE under T=0.
// A missing keybook file is not created here.
int CSCTStarcos::OpenKeybookFile() {
    m_keybookCapacity = 0;
    if (GotoOstrelDirectory() != 0)
        return 1;
    const bool t1 = m_reader->GetProtocol() == 1;
    const CardAnswer selected = Card().Select(kKeybookFile, kSelectWithData, t1 ? kFileInformationAnswer : 2);
    CardAnswer information = selected;
    if (!t1) {
        if (!selected.HasResponse())
            return 1;
        information = Card().GetResponse(selected.PendingLength());
    }
    int fileSize = 0;
    if (!information.Is(kSwOk) || !information.Word(4, &fileSize))
        return 1;
    m_keybookCapacity = std::max(fileSize - kKeybookHeaderLength, 0);
    return 0;
}

// --- the suite's directory ---

int CSCTStarcos::OstrelSetup(int size, const unsigned char* pin, int pinLen, const unsigned char* unblockPin,
                             int unblockLen) {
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
    if (const int created = CreateOstrelDirectory(size))
        return created;
    return GotoOstrelDirectory() == 0 ? SCT_OK : SCT_E_FAILED;
}

// Deletes the suite's directory from the master file, and nothing else on the card.
int CSCTStarcos::RemoveOstrelSetup() {
    if (!m_reader)
        return SCT_E_NO_READER;
    const CardAnswer root = Card().Select(kMasterFile, kSelectNoData);
    if (!root.Is(kSwOk) && !root.HasResponse())
        return SCT_E_FAILED;
    const CardAnswer deleted =
        Card().Send({kClassCard, 0xE4, 0x00, 0x00, 0x02, High(kDirectory), Low(kDirectory)});
    const int result = ResultOf(
        deleted,
        {{kSwOk, SCT_OK}, {kSwAccessDenied, SCT_E_SECOND_PIN}, {kSwConditionsNotMet, SCT_E_SECOND_PIN}},
        SCT_E_FAILED);
    if (result == SCT_OK)
        ForgetDirectory();
    return result;
}

// What was learned about a directory that is gone.
void CSCTStarcos::ForgetDirectory() {
    m_directoryId = 0;
    m_directorySize = -1;
    m_keybookCapacity = 0;
    m_keybookLength = 0;
}

int CSCTStarcos::GetMaxKeybookSize() {
    return Keybook().MaxSize();
}

int CSCTStarcos::WriteKeybookData(const unsigned char* data, int length, SmartcardProgressProc progress) {
    return Keybook().Write(data, length, progress);
}

int CSCTStarcos::ReadKeybookData(unsigned char* data, int length, SmartcardProgressProc progress) {
    return Keybook().Read(data, length, progress);
}
