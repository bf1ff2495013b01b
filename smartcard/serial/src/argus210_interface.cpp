// The Argus 210 C interface over the process's one reader object.
#include "argus210_reader.h"
#include "corvane/smartcard/serial/argus210.h"

#include <memory>
#include <new>

namespace {

// Holding an object is the only sign that the reader is open, so each call below tests this
// pointer first.
std::unique_ptr<Argus210> g_reader;

// The reader when one is open and a card is in: ARGUS210_OK, else the interface's result saying why not.
int CardReady() {
    if (!g_reader)
        return ARGUS210_NOT_OPEN;
    return g_reader->isCardInserted() ? ARGUS210_OK : ARGUS210_NO_CARD;
}

// CardReady for a transfer of `count` bytes, which without bytes needs no card.
int BufferReady(unsigned int count) {
    // The open test comes before the count, so even an empty transfer on a closed reader gives
    // ARGUS210_NOT_OPEN.
    if (!g_reader)
        return ARGUS210_NOT_OPEN;
    return count == 0 ? ARGUS210_OK : CardReady();
}

} // namespace

// The deadline lives in the reader object: without one the call does nothing, and a newly opened
// reader starts with none.
void SetArgus210Deadline(std::optional<DWORD> until) {
    if (g_reader)
        g_reader->SetDeadline(until);
}

int Argus210_Open(unsigned int port) {
    if (g_reader)
        return ARGUS210_ALREADY_OPEN;
    try {
        // The argument is 1-based and the port number 0-based: 1 becomes 0, which is COM1.
        g_reader = std::make_unique<Argus210>(port - 1);
    } catch (const std::bad_alloc&) {
        return ARGUS210_NO_MEMORY;
    }
    return ARGUS210_OK;
}

int Argus210_Close() {
    if (!g_reader)
        return ARGUS210_NOT_OPEN;
    g_reader.reset();
    return ARGUS210_OK;
}

int Argus210_Reset(unsigned char* answer, unsigned char* length) {
    if (const int ready = CardReady())
        return ready;
    DWORD answerLength = ARGUS210_MAX_ATR;
    // A card that stays silent still gives ARGUS210_OK, with a length of 0. The length is at most
    // 33, so the cast to a byte loses nothing.
    g_reader->Reset(answer, &answerLength);
    *length = static_cast<unsigned char>(answerLength);
    return ARGUS210_OK;
}

int Argus210_SetLED(int on) {
    if (!g_reader)
        return ARGUS210_NOT_OPEN;
    g_reader->SetLED(on);
    return ARGUS210_OK;
}

int Argus210_isCardInserted(DWORD* inserted) {
    if (!g_reader)
        return ARGUS210_NOT_OPEN;
    *inserted = g_reader->isCardInserted();
    return ARGUS210_OK;
}

// A time-out is not an error here: RS232_TIMEOUT is -98, whose low byte is 0x9E, and the result
// stays ARGUS210_OK. Argus210_ReadBuffer tests the sign before the cast and so reports it.
int Argus210_ReadByte(unsigned char* byte) {
    if (const int ready = CardReady())
        return ready;
    *byte = static_cast<unsigned char>(g_reader->ReadChar());
    return ARGUS210_OK;
}

int Argus210_WriteByte(unsigned char byte) {
    if (const int ready = CardReady())
        return ready;
    return g_reader->WriteChar(byte) ? ARGUS210_OK : ARGUS210_NO_ECHO;
}

int Argus210_ReadBuffer(unsigned char* buffer, unsigned int count) {
    if (const int ready = BufferReady(count))
        return ready;
    // The card was checked once, before the loop; one pulled out midway shows up as a failed read.
    // Bytes stored before the failure stay in the buffer, but their number is not reported.
    for (unsigned int i = 0; i < count; ++i) {
        const int byte = g_reader->ReadChar();
        if (byte < 0)
            return ARGUS210_READ_FAILED;
        buffer[i] = static_cast<unsigned char>(byte);
    }
    return ARGUS210_OK;
}

int Argus210_WriteBuffer(const unsigned char* buffer, unsigned int count) {
    if (const int ready = BufferReady(count))
        return ready;
    for (unsigned int i = 0; i < count; ++i) {
        if (!g_reader->WriteChar(buffer[i]))
            return ARGUS210_NO_ECHO;
    }
    return ARGUS210_OK;
}
