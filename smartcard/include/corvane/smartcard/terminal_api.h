// The abstract smart-card reader: one exchange operation (Data) and the card classification by ATR.
#pragma once

#include "corvane/base/types.h"
#include "corvane/smartcard/export.h"

class KESTRIN32_API CSmartcardTerminalAPI {
public:
    explicit CSmartcardTerminalAPI(unsigned short port);
    virtual ~CSmartcardTerminalAPI();

    virtual LONG GetID() = 0;
    virtual void SetCtn(unsigned short port);
    virtual void SetNextLong();
    // Opens the reader and, where the reader can, powers and resets the card.
    virtual LONG Init(unsigned short port) = 0;
    // One exchange: command holds lenc bytes; *lenr is the response buffer's size on entry and the number of
    // response bytes (ending with SW1 SW2) on return.
    virtual LONG Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
                      unsigned short* lenr, unsigned char* response) = 0;
    virtual LONG Close() = 0;
    virtual LONG IsCardInserted();
    // The card type from the stored ATR, or the unknown-card result.
    virtual LONG IdentifyCard();

    void SetProtocol(unsigned long protocol);
    unsigned long GetProtocol();

    // Position of a reader result in the error table; the text of a reader result.
    static unsigned int ErrorToStringID(unsigned long code);
    static const char* ErrorToString(unsigned long code);

    // Whether the next exchange may take long (key or file creation); a reader that honours it clears it.
    bool IsNextLong() const { return m_nextLong != 0; }
    void ClearNextLong() { m_nextLong = 0; }

protected:
    USHORT m_port;
    DWORD m_protocol;
    SHORT m_nextLong;
    BYTE m_atr[64];
    USHORT m_atrLength;
};
