// Reader id 1: the Argus 210 serial reader, speaking T=0 or T=1 to the card through the reader's C interface.
// Every byte sent must come back as the line's echo, else the command fails with 0x80100013. After a long
// command the reader reads until the line goes quiet, but no more than 4096 bytes or 35 seconds in all; any
// command ends within 15 seconds (and a long one's answer within its 35 more): a line that keeps sending
// fails the command with 0x80100014.
#pragma once

#include "corvane/smartcard/terminal_api.h"

#include <optional>

class KESTRIN32_API CSCReaderArgus210 : public CSmartcardTerminalAPI {
public:
    // `port` is 1-based: the reader opens COM<port>.
    explicit CSCReaderArgus210(unsigned short port = 0);
    // Resets the card and closes the process's reader.
    ~CSCReaderArgus210() override;
    CSCReaderArgus210(const CSCReaderArgus210&) = default;
    CSCReaderArgus210& operator=(const CSCReaderArgus210&) = default;

    LONG GetID() override;
    LONG Init(unsigned short port) override;
    LONG Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
              unsigned short* lenr, unsigned char* response) override;
    LONG Close() override;
    LONG IsCardInserted() override;
    LONG IdentifyCard() override;

    // A fresh answer-to-reset into the stored ATR.
    void Reset();

private:
    // Whether every byte came back as the line's echo; the first that did not ends the sending.
    bool SendAll(const unsigned char* bytes, unsigned count);
    // The number of answer bytes kept; nothing when the line did not go quiet within the bounds.
    std::optional<unsigned short> ReadAnswer(unsigned short size, unsigned char* response);

    BYTE m_initAnswer[256];
};
