// The card base: what a card class that does not offer an operation answers.
#include "corvane/smartcard/token_api.h"

#include "corvane/smartcard/results.h"

// Stores the reader and supplies the fallback answers of a card class. The key operations and
// Verify refuse with SCT_E_NOT_SUPPORTED, the free space is SCT_E_NOT_READ, and PIN lengths run
// from 1 to 8. None of these answers uses the reader.
CSmartcardTokenAPI::CSmartcardTokenAPI(CSmartcardTerminalAPI* reader) : m_reader(reader) {}

CSmartcardTokenAPI::~CSmartcardTokenAPI() = default;

int CSmartcardTokenAPI::GetSerial(char* buffer, int size) {
    // Leaves an empty string for callers that ignore the 0 result; a null or zero-sized buffer is
    // not touched.
    if (buffer && size > 0)
        buffer[0] = 0;
    return 0;
}

int CSmartcardTokenAPI::GetMinPINLen() {
    return 1;
}

int CSmartcardTokenAPI::GetMaxPINLen() {
    return 8;
}

int CSmartcardTokenAPI::CreateKey(const unsigned char*, int, const unsigned char*, int) {
    return SCT_E_NOT_SUPPORTED;
}

int CSmartcardTokenAPI::UnblockKey(const unsigned char*, int, const unsigned char*, int) {
    return SCT_E_NOT_SUPPORTED;
}

int CSmartcardTokenAPI::ChangeKey(const unsigned char*, int, const unsigned char*, int) {
    return SCT_E_NOT_SUPPORTED;
}

int CSmartcardTokenAPI::Verify(int, const unsigned char*, int) {
    return SCT_E_NOT_SUPPORTED;
}

int CSmartcardTokenAPI::GetCardFreeSpace() {
    return SCT_E_NOT_READ;
}
