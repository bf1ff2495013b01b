// A private key copy that a dialog keeps for the engine (an issuer's key, a key a log-in deciphered): wiped
// when it is replaced and when it goes, and handed out as a new copy in task memory.
#pragma once

#include "corvane/base/types.h"

#include <vector>

class CKeptKey {
public:
    CKeptKey() = default;
    CKeptKey(const CKeptKey&) = delete;
    CKeptKey& operator=(const CKeptKey&) = delete;
    ~CKeptKey() { Wipe(); }

    // Keeps a copy of `length` bytes; null or empty keeps nothing.
    void Keep(const BYTE* key, size_t length);
    void Wipe();
    bool IsEmpty() const { return bytes_.empty(); }
    // A copy in new task memory (a non-null *out is freed first); 0 with *length 0 when nothing is kept.
    BOOL CopyOut(BYTE** out, int* length) const;

private:
    std::vector<BYTE> bytes_;
};
