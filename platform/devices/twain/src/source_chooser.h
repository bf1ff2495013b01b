// The user's choice of a source among the devices SANE lists, through the modal runner.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::twain {

struct DeviceEntry {
    std::string name; // SANE's device name, the one the manager remembers
    std::string vendor;
    std::string model;
};

// The index of the device the user chose, `current` selected at first; nothing when cancelled.
std::optional<size_t> ChooseSource(const std::vector<DeviceEntry>& devices, size_t current);

} // namespace corvane::twain
