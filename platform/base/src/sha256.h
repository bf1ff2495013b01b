// SHA-256 and HMAC-SHA-256, for the few hashes the base layer makes itself (it links no crypto library).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest sha256(std::string_view data);
Sha256Digest hmacSha256(std::string_view key, std::string_view message);

} // namespace corvane
