// The PC/SC calls the reader makes, in the platform's terms: 32-bit results and lengths, the card state as
// one value (1 = absent ... 6 = specific), and an empty reader reported as a removed card. pcsc-lite is bound
// at run time, so the library loads on systems without it.
#pragma once

#include <cstdint>
#include <memory>

namespace corvane::pcsc {

using Context = std::intptr_t;
using Handle = std::intptr_t;

inline constexpr int32_t kSuccess = 0;
inline constexpr uint32_t kShareShared = 2;
inline constexpr uint32_t kLeaveCard = 0;
inline constexpr uint32_t kProtocolT0 = 1;
inline constexpr uint32_t kProtocolT1 = 2;
inline constexpr uint32_t kProtocolDefault = 0x80000000;
inline constexpr uint32_t kCardAbsent = 1;
inline constexpr uint32_t kControlSetProtocol = 0x310030;

// Whether pcsc-lite can be loaded at all.
bool IsAvailable();

class Winscard {
public:
    // Null when pcsc-lite cannot be loaded or lacks a function the reader needs.
    static std::unique_ptr<Winscard> Load();
    ~Winscard();
    Winscard(const Winscard&) = delete;
    Winscard& operator=(const Winscard&) = delete;

    int32_t EstablishContext(uint32_t scope, Context* context);
    int32_t ListReaders(Context context, char* readers, uint32_t* length);
    int32_t Connect(Context context, const char* reader, uint32_t share, uint32_t preferred, Handle* card,
                    uint32_t* active);
    int32_t Reconnect(Handle card, uint32_t share, uint32_t preferred, uint32_t initialization,
                      uint32_t* active);
    int32_t Status(Handle card, char* name, uint32_t* nameLength, uint32_t* state, uint32_t* protocol,
                   uint8_t* atr, uint32_t* atrLength);
    // Sends with the T=0 protocol information when useT0, else with the T=1 one.
    int32_t Transmit(Handle card, bool useT0, const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                     uint32_t* receiveLength);
    int32_t Control(Handle card, uint32_t code, const void* in, uint32_t inLength, void* out,
                    uint32_t outLength, uint32_t* returned);
    int32_t BeginTransaction(Handle card);
    int32_t EndTransaction(Handle card, uint32_t disposition);
    int32_t Disconnect(Handle card, uint32_t disposition);
    int32_t Cancel(Context context);
    int32_t ReleaseContext(Context context);

private:
    struct Functions;
    explicit Winscard(void* module, std::unique_ptr<Functions> functions);

    void* m_module;
    std::unique_ptr<Functions> m_functions;
};

} // namespace corvane::pcsc
