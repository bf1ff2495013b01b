// The virtual card's files and one parsed command APDU, shared by the card families' command sets.
#pragma once

#include "corvane/vcard/card_model.h"

namespace corvane::vcard {

struct CardModel::File {
    uint16_t id = 0;
    bool directory = false;
    // A directory's room, or a data file's length.
    int size = 0;
    // 0 for a transparent file; else the length of the one record the file holds.
    int recordLength = 0;
    // Never read out (a Payflex PIN file).
    bool secret = false;
    Bytes data;
    std::array<uint8_t, 4> access{};
    File* parent = nullptr;
    std::vector<std::unique_ptr<File>> children;

    File* Child(uint16_t childId) const {
        for (const auto& child : children) {
            if (child->id == childId)
                return child.get();
        }
        return nullptr;
    }
};

// Case 1 (header only), case 2 (header and Le) or case 3 (header, Lc and exactly Lc bytes).
struct CardModel::Command {
    uint8_t cla = 0;
    uint8_t ins = 0;
    uint8_t p1 = 0;
    uint8_t p2 = 0;
    std::span<const uint8_t> data;
    int le = -1;
};

inline constexpr int kFileOverhead = 16;
inline constexpr int kPinLength = 8;
inline constexpr uint16_t kMasterFileId = 0x3F00;

inline Bytes Status(uint16_t sw) {
    return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw & 0xFF)};
}

// Data, then the status word.
inline Bytes WithStatus(Bytes data, uint16_t sw) {
    data.push_back(static_cast<uint8_t>(sw >> 8));
    data.push_back(static_cast<uint8_t>(sw & 0xFF));
    return data;
}

inline uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// A presented secret against a kept one with its try counter: 9000 and the tries back to `max` when it
// matches; one try less when not, answered 6300, or 63Cx with the tries left when `countInStatus`; 6983 when
// no try is left.
uint16_t CheckSecret(std::span<const uint8_t> presented, std::span<const uint8_t> secret, uint8_t& tries,
                     uint8_t max, bool countInStatus);

} // namespace corvane::vcard
