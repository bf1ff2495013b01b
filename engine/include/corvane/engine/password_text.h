// Passwords as the engine carries them: ANSI text, as the records, the password check and every caller
// of the keys part hold them. A password typed as wide or UTF-8 text enters the engine only through these
// doors, which refuse a character the code page lacks instead of turning it into '?' (every all-Cyrillic
// password of one length would otherwise be one password).
#pragma once

#include "corvane/mfc/cstring.h"

#include <string_view>

namespace corvane::engine {

// `typed` in the code page into `password`; FALSE, the engine's answer to an invalid password, when a
// character has no code-page byte (or the UTF-8 is malformed), leaving `password` as it was.
BOOL PasswordFromWide(std::u16string_view typed, CString* password);
BOOL PasswordFromUtf8(std::string_view typed, CString* password);

} // namespace corvane::engine
