// Texts that held a secret (a password, a text signed in its place) are overwritten before their memory
// goes back to the allocator: the whole buffer, not only the characters in use.
#pragma once

#include <string.h>
#include <string>
#include <utility>

namespace corvane {

template <class Char> void WipeText(std::basic_string<Char>& text) {
    explicit_bzero(text.data(), text.capacity() * sizeof(Char));
    text.clear();
}

// `next` in place of `text`, whose buffer is wiped first (a plain assignment would hand it on unwiped).
template <class Char> void ReplaceWiped(std::basic_string<Char>& text, std::basic_string<Char>&& next) {
    WipeText(text);
    text.swap(next);
    WipeText(next);
}

// A string that is wiped when it goes; for a secret's working copies. Growing it would leave the old
// buffer behind, so it is filled once.
template <class Char> class WipedString : public std::basic_string<Char> {
public:
    WipedString() = default;
    WipedString(std::basic_string<Char>&& text) : std::basic_string<Char>(std::move(text)) {}
    WipedString(const WipedString&) = delete;
    WipedString& operator=(const WipedString&) = delete;
    ~WipedString() { WipeText<Char>(*this); }
};

} // namespace corvane
