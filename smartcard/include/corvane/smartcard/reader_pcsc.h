// Reader id 9: any reader of the PC/SC resource manager (pcscd).
#pragma once

#include "corvane/smartcard/terminal_api.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane::pcsc {
class Winscard;
}

class KESTRIN32_API CSCReaderPCSC : public CSmartcardTerminalAPI {
public:
    static constexpr int kMaxReaders = 20;

    explicit CSCReaderPCSC(unsigned short port = 0);
    ~CSCReaderPCSC() override;
    // A copy would share the open context and card handle with the original, and closing one would pull the
    // connection from under the other.
    CSCReaderPCSC(const CSCReaderPCSC&) = delete;
    CSCReaderPCSC& operator=(const CSCReaderPCSC&) = delete;

    LONG GetID() override;
    LONG Init(unsigned short port) override;
    LONG Data(unsigned char* dad, unsigned char* sad, unsigned short lenc, unsigned char* command,
              unsigned short* lenr, unsigned char* response) override;
    LONG Close() override;
    LONG IsCardInserted() override;
    LONG IdentifyCard() override;

    LONG Reset();

    using CSmartcardTerminalAPI::SetProtocol;

private:
    enum : DWORD { kContext = 1, kConnected = 2, kTransaction = 4 };

    LONG CSCardEstablishContext();
    LONG CSCardConnect(int index);
    void SetProtocol();
    LONG GetCardStatus();
    LONG CSCardBeginTransaction();
    LONG CSCardEndTransaction();
    LONG CSCardDisconnect();
    LONG CSCardReleaseContext();

    std::unique_ptr<corvane::pcsc::Winscard> m_winscard;
    std::intptr_t m_context = 0;
    std::intptr_t m_card = 0;
    DWORD m_activeProtocol = 0;
    std::vector<char> m_readerList;
    const char* m_readerNames[kMaxReaders] = {};
    int m_readerCount = 0;
    int m_connectedReader = -1;
    DWORD m_readerListLength = 0;
    DWORD m_cardState = 0;
    DWORD m_flags = 0;
    LONG m_lastResult = 0;
};
