// The suite's keybook file, shared by the cards that keep one in the suite's directory: a 3-byte header
// (01, or FF for an empty keybook; then the data length, low byte first) followed by the data, written in
// 32-byte and read in 64-byte chunks.
#pragma once

#include "corvane/smartcard/token_api.h"

#include <functional>

namespace corvane::smartcard {

class KeybookFile {
public:
    // `capacity` and `length` are the card object's own: the data bytes the file holds (0 = not known yet)
    // and the data length last read or written. `open` selects the file and learns its capacity, giving 0
    // when it did; `maxSize` is the card's largest keybook.
    KeybookFile(CSmartcardTerminalAPI* reader, BYTE cla, int& capacity, int& length,
                std::function<int()> open, std::function<int()> maxSize);

    int MaxSize();
    int Write(const unsigned char* data, int length, SmartcardProgressProc progress);
    int Read(unsigned char* data, int length, SmartcardProgressProc progress);

private:
    int WriteHeader(BYTE marker, int length);

    CSmartcardTerminalAPI* m_reader;
    BYTE m_cla;
    int& m_capacity;
    int& m_length;
    std::function<int()> m_open;
    std::function<int()> m_maxSize;
};

} // namespace corvane::smartcard
