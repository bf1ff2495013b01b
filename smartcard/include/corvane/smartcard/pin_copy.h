// A PIN that a card object keeps for a later operation: its bytes are wiped whenever they are replaced or
// released, copies included.
#pragma once

#include "corvane/base/types.h"

#include <string.h>
#include <vector>

class PinCopy {
public:
    PinCopy() = default;
    PinCopy(const PinCopy& other) : m_bytes(other.m_bytes) {}
    PinCopy& operator=(const PinCopy& other) {
        if (this != &other)
            Set(other.Data(), other.Length());
        return *this;
    }
    ~PinCopy() { Clear(); }

    // A null pointer or a length under 1 leaves the copy empty.
    void Set(const unsigned char* pin, int length) {
        Clear();
        if (pin && length > 0)
            m_bytes.assign(pin, pin + length);
    }

    const BYTE* Data() const { return m_bytes.data(); }
    int Length() const { return static_cast<int>(m_bytes.size()); }
    bool Empty() const { return m_bytes.empty(); }

private:
    void Clear() {
        if (!m_bytes.empty())
            explicit_bzero(m_bytes.data(), m_bytes.size());
        m_bytes.clear();
        m_bytes.shrink_to_fit();
    }

    std::vector<BYTE> m_bytes;
};
