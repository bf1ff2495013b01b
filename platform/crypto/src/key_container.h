// Named key containers: each holds at most one exchange pair and one signature pair. Temporary containers
// (named by temporaryContainerName) live in this process's memory; the others are files of their owner
// alone in keyFolder(), written whole through a temporary file and a rename. One process shares one
// container object among all handles that opened it.
#pragma once

#include "rsa_key.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace corvane::crypto {

struct KeyPair {
    std::shared_ptr<const RsaKey> key;
    bool exportable = false;
};

class KeyContainer {
public:
    KeyContainer(std::string name, std::optional<std::filesystem::path> file)
        : name_(std::move(name)), file_(std::move(file)) {}

    const std::string& name() const { return name_; }
    // The pair of AT_KEYEXCHANGE or AT_SIGNATURE, if any.
    std::optional<KeyPair> pair(DWORD keySpec) const;
    // Replaces the pair and, for a lasting container, writes the file. NTE_BAD_KEYSET once the container
    // is deleted.
    HRESULT setPair(DWORD keySpec, KeyPair pair);

    // The parts of a container file (also what the fuzz target feeds).
    static std::optional<std::array<std::optional<KeyPair>, 2>> parseFile(std::span<const BYTE> bytes);
    std::vector<BYTE> fileBytes() const;

private:
    friend class ContainerStore;

    std::string name_;
    std::optional<std::filesystem::path> file_;
    mutable std::mutex mutex_;
    std::array<std::optional<KeyPair>, 2> pairs_; // AT_KEYEXCHANGE, AT_SIGNATURE
    bool deleted_ = false;
};

// The containers of the process, by name.
class ContainerStore {
public:
    static ContainerStore& instance();

    HRESULT open(const std::string& name, std::shared_ptr<KeyContainer>& container);
    HRESULT create(const std::string& name, std::shared_ptr<KeyContainer>& container);
    HRESULT remove(const std::string& name);

    void markTemporary(const std::string& name);

private:
    bool isTemporary(const std::string& name) const;
    std::filesystem::path fileOf(const std::string& name) const;

    mutable std::mutex mutex_;
    std::set<std::string> temporaryNames_;
    std::map<std::string, std::shared_ptr<KeyContainer>> temporary_;
    std::map<std::string, std::weak_ptr<KeyContainer>> lasting_;
};

} // namespace corvane::crypto
