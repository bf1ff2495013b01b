// Writing and reading the keybook file in chunks, with its header kept honest when a write stops half way.
#include "keybook_file.h"

#include "card_channel.h"
#include "corvane/smartcard/results.h"
#include "corvane/smartcard/terminal_api.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace corvane::smartcard {

namespace {

constexpr int kHeaderLength = 3;
constexpr int kWriteChunk = 32;
constexpr int kReadChunk = 64;
constexpr BYTE kPresent = 0x01;
constexpr BYTE kEmpty = 0xFF;

// The card result of a keybook read or write that did not answer 9000.
int TransferFailure(const CardAnswer& answer) {
    return ResultOf(answer, {{kSwAccessDenied, SCT_E_ACCESS_DENIED}}, SCT_E_FAILED);
}

} // namespace

KeybookFile::KeybookFile(CSmartcardTerminalAPI* reader, BYTE cla, int& capacity, int& length,
                         std::function<int()> open, std::function<int()> maxSize)
    : m_reader(reader), m_cla(cla), m_capacity(capacity), m_length(length), m_open(std::move(open)),
      m_maxSize(std::move(maxSize)) {}

int KeybookFile::MaxSize() {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (m_capacity == 0)
        m_open();
    return m_capacity;
}

int KeybookFile::WriteHeader(BYTE marker, int length) {
    const BYTE header[kHeaderLength] = {marker, Low(length), High(length)};
    const CardAnswer answer = CardChannel(m_reader, m_cla).UpdateBinary(0, header, kHeaderLength);
    return answer.Is(kSwOk) ? SCT_OK : TransferFailure(answer);
}

int KeybookFile::Write(const unsigned char* data, int length, SmartcardProgressProc progress) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!m_reader->IsCardInserted())
        return SCT_E_NO_CARD;
    if (m_open() != 0)
        return SCT_E_FAILED;
    if (length < 0 || (length > 0 && !data) || length > m_maxSize())
        return SCT_E_NO_ROOM;

    // The header claims no data until all of it is on the card, so a write that stops half way leaves an
    // empty keybook rather than one whose header promises bytes that are not there.
    int result = WriteHeader(kEmpty, 0);
    if (result != SCT_OK)
        return result;

    // A shorter keybook overwrites the tail of an older, longer one with zeros.
    const int total = std::min(std::max(length, m_length), m_capacity);
    std::vector<BYTE> image(total, 0);
    if (length > 0)
        std::memcpy(image.data(), data, length);
    m_length = total;
    CardChannel channel(m_reader, m_cla);
    for (int done = 0; done < total;) {
        const int chunk = std::min(kWriteChunk, total - done);
        const CardAnswer answer = channel.UpdateBinary(kHeaderLength + done, image.data() + done, chunk);
        if (!answer.Is(kSwOk))
            return TransferFailure(answer);
        done += chunk;
        if (progress)
            progress(done, total);
    }
    result = WriteHeader(kPresent, length);
    if (result == SCT_OK)
        m_length = length;
    return result;
}

int KeybookFile::Read(unsigned char* data, int length, SmartcardProgressProc progress) {
    if (!m_reader)
        return SCT_E_NO_READER;
    if (!m_reader->IsCardInserted())
        return SCT_E_NO_CARD;
    if (length < 0 || (length > 0 && !data) || length > m_maxSize())
        return SCT_E_NO_ROOM;
    if (m_open() != 0)
        return SCT_E_FAILED;

    if (length > 0)
        std::memset(data, 0, length);
    CardChannel channel(m_reader, m_cla);
    const CardAnswer header = channel.ReadBinary(0, kHeaderLength);
    if (!header.Is(kSwOk))
        return TransferFailure(header);
    if (header.DataLength() < kHeaderLength)
        return SCT_E_FAILED;
    if (header.bytes[0] == kEmpty) {
        m_length = 0;
        return SCT_OK;
    }
    if (header.bytes[0] > kPresent)
        return SCT_E_FAILED;
    const int stored = header.bytes[1] | header.bytes[2] << 8;
    m_length = stored;
    const int toRead = std::min(stored, length);
    for (int done = 0; done < toRead;) {
        const int chunk = std::min(kReadChunk, toRead - done);
        const CardAnswer answer = channel.ReadBinary(kHeaderLength + done, chunk);
        if (!answer.Is(kSwOk))
            return TransferFailure(answer);
        if (answer.DataLength() < chunk)
            return SCT_E_FAILED;
        std::memcpy(data + done, answer.bytes.data(), chunk);
        done += chunk;
        if (progress)
            progress(done, stored);
    }
    return SCT_OK;
}

} // namespace corvane::smartcard
