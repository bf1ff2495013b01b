// Reader id 4: the Reflex 60 serial reader on COM1 to COM9, driven with the reader's own byte protocol.
// Its waits pump the process's events (see corvane/devices/event_pump.h); while they do, any call on the
// reader fails with SC_E_UNKNOWN_ERROR, and the reader must not be deleted. A line that keeps sending while
// the reader drains stale packets (before a command, at start-up and reset) fails the call with
// SC_E_UNKNOWN_ERROR once the drain has read 1024 bytes or taken 3 seconds.
#pragma once

#include "corvane/smartcard/terminal_api.h"

#include <memory>

class ComPort;

class KESTRIN32_API CSCReaderReflex60 : public CSmartcardTerminalAPI {
public:
    explicit CSCReaderReflex60(unsigned short port = 0);
    ~CSCReaderReflex60() override;
    // A copy would share the open port with the original.
    CSCReaderReflex60(const CSCReaderReflex60&) = delete;
    CSCReaderReflex60& operator=(const CSCReaderReflex60&) = delete;

    LONG GetID() override;
    LONG Init(unsigned short port) override;
    LONG Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
              unsigned short* lenr, unsigned char* response) override;
    LONG Close() override;
    LONG IsCardInserted() override;
    LONG IdentifyCard() override;

    const char* GetDeviceName();

private:
    LONG Open();
    // False when the reset's packets do not end.
    bool Reset();
    void FreeCPU();
    void Wait(DWORD milliseconds);
    int RecvWaitFor(BYTE* buffer, int count, DWORD milliseconds);
    void EmptyOutBuffer();
    bool EmptyInBuffer(DWORD milliseconds);
    void Xmit(BYTE byte);
    int GetResponse();
    int ReadDataPacket();
    void CloseUnguarded();

    BYTE m_packet[256];
    std::unique_ptr<ComPort> m_portHandle;
    DWORD m_lineErrors = 0;
    DWORD m_waitingToRead = 0;
    DWORD m_waitingToSend = 0;
    // Every byte read from the port so far, for the drain's bound.
    unsigned long m_bytesRead = 0;
    int m_cardPresent = 0;
    // The type byte of the last packet read; -1 when none came.
    int m_packetType = -1;
    bool m_pumping = false;
};
