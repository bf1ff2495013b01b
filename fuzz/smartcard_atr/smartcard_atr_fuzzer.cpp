// Classifies arbitrary ATRs the way every reader does after power-on.
#include "corvane/smartcard/terminal_api.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

class AtrReader : public CSmartcardTerminalAPI {
public:
    AtrReader(const uint8_t* atr, size_t length) : CSmartcardTerminalAPI(0) {
        // The length is limited before it is narrowed to USHORT; narrowed first, 65536 would turn
        // into 0. The copy below relies on this limit to stay inside m_atr.
        m_atrLength = static_cast<USHORT>(std::min(length, sizeof m_atr));
        std::copy(atr, atr + m_atrLength, m_atr);
    }
    LONG GetID() override { return 0; }
    LONG Init(unsigned short) override { return 0; }
    // Any command sent while identifying succeeds with an empty answer, so the input reaches the
    // code through the ATR alone.
    LONG Data(unsigned char*, unsigned char*, unsigned short, unsigned char*, unsigned short* lenr,
              unsigned char*) override {
        *lenr = 0;
        return 0;
    }
    LONG Close() override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AtrReader reader(data, size);
    reader.IdentifyCard();
    return 0;
}
