// Small helpers of the settings code: names from the string table, and the check that keeps a caller's
// name to one level of the registry.
#pragma once

#include "corvane/base/registry.h"
#include "corvane/mfc/cstring.h"

namespace corvane::engine {

CString RegistryName(UINT stringId);

// A name that stands for exactly one key: not empty and without '\'.
bool IsSingleKeyName(const char* name);

// Writes `text` as the value `valueId` of the product key's subkey `subkeyId`, creating the subkey when
// missing.
BOOL WriteProductString(UINT subkeyId, UINT valueId, const CString& text);

class KeyHolder;
// CreateSubkey on the held key: on success the holder holds the new key (the old one closed).
BOOL DescendInto(KeyHolder& holder, const char* name);

// Closes the key it holds when it goes.
class KeyHolder {
public:
    KeyHolder() = default;
    explicit KeyHolder(HKEY key) : key_(key) {}
    ~KeyHolder() { reset(); }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    HKEY* put() {
        reset();
        return &key_;
    }
    HKEY get() const { return key_; }
    HKEY release() {
        HKEY key = key_;
        key_ = nullptr;
        return key;
    }
    void reset() {
        if (key_)
            RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
};

} // namespace corvane::engine
