// Token values through the Security object under the signer's password.
#pragma once

#include "context/task_secret.h"
#include "corvane/services/security.h"

#include <string>

namespace corvane::engine {

// The password as the Security object takes it: UTF-16 through the ANSI code page, null for none; the
// copy is wiped when it goes.
class WidePassword {
public:
    explicit WidePassword(const char* password);
    ~WidePassword();
    WidePassword(const WidePassword&) = delete;
    WidePassword& operator=(const WidePassword&) = delete;
    LPWSTR get() { return present_ ? text_.data() : nullptr; }

private:
    bool present_;
    std::u16string text_;
};

enum class CipherDirection { Encipher, Decipher };

// One value as one item, no init data; `out` receives the result (task memory).
bool TransformValue(ISecurity& security, CipherDirection direction, LPWSTR password, BYTE* value, int length,
                    TaskSecret& out);

} // namespace corvane::engine
