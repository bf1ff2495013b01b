/*
 * Runs token values through ISecurity under an optional password. WidePassword supplies the UTF-16
 * text that TransformValue passes on, and the result lands in a TaskSecret, which wipes and frees
 * it.
 */
#include "context/token_cipher.h"

#include "corvane/base/text.h"

namespace corvane::engine {

// Null and empty stay distinct: get() returns nullptr only for a null password.
WidePassword::WidePassword(const char* password)
    : present_(password != nullptr), text_(password ? corvane::ansiToWide(password) : std::u16string()) {}

WidePassword::~WidePassword() {
    OPENSSL_cleanse(text_.data(), text_.size() * sizeof(char16_t));
}

bool TransformValue(ISecurity& security, CipherDirection direction, LPWSTR password, BYTE* value, int length,
                    TaskSecret& out) {
    if (!value || length <= 0)
        return false;
    ULONG inputLength = ULONG(length);
    const HRESULT result =
        direction == CipherDirection::Encipher
            ? security.EncryptData(password, nullptr, 0, 1, &value, &inputLength, &out.bytes, &out.length)
            : security.DecryptData(password, nullptr, 0, 1, &value, &inputLength, &out.bytes, &out.length);
    return SUCCEEDED(result) && out.bytes;
}

} // namespace corvane::engine
