// The mark an editing view's title carries while the issuer works with an imported system certificate.
#pragma once

#include <string>

inline constexpr const char* kX509TitleSuffix = ", X509 Crt. list.";

// At focus gain: `title` with the mark when the issuer's certificate is an imported system certificate,
// else without the mark when it ends with it.
std::string WithX509Suffix(const std::string& title);
// At focus loss: `title` without the mark when it ends with it.
std::string WithoutX509Suffix(const std::string& title);
