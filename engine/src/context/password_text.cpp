// The doors through which typed passwords enter the engine.
#include "corvane/engine/password_text.h"

#include "corvane/base/text.h"

#include <openssl/crypto.h>

namespace corvane::engine {

namespace {

// Wipes the converted text after handing it over, even when password is null and the call serves
// only as a check that the text converts.
BOOL Take(std::string& ansi, CString* password) {
    if (password)
        *password = CString(std::string_view(ansi));
    OPENSSL_cleanse(ansi.data(), ansi.size());
    return TRUE;
}

} // namespace

BOOL PasswordFromWide(std::u16string_view typed, CString* password) {
    bool lossy = false;
    std::string ansi = corvane::wideToAnsi(typed, &lossy);
    // A password with characters that ANSI cannot hold is refused, not altered; the converted text
    // is wiped and the output left alone.
    if (lossy) {
        OPENSSL_cleanse(ansi.data(), ansi.size());
        return FALSE;
    }
    return Take(ansi, password);
}

BOOL PasswordFromUtf8(std::string_view typed, CString* password) {
    std::optional<std::string> ansi = corvane::utf8ToAnsi(typed);
    return ansi ? Take(*ansi, password) : FALSE;
}

} // namespace corvane::engine
