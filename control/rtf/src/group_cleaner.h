// Turns an RTF group into the text a sign policy's cleaned parts hold.
#pragma once

#include <string>
#include <string_view>

namespace corvane::rtf {

std::string cleanGroup(std::string_view group);

} // namespace corvane::rtf
