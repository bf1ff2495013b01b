// Test support: the bytes of a part's archive record, and small builders of expected bytes.
#pragma once

#include "corvane/mfc/archive.h"
#include "corvane/mfc/mem_file.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace corvane::engine::testing {

using Bytes = std::vector<BYTE>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes Ascii(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// The record of `part` written into an archive of the test's own.
inline Bytes Store(CObject& part) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        part.Serialize(ar);
        ar.Close();
    }
    return file.Data();
}

inline void Load(CObject& part, const Bytes& bytes) {
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    part.Serialize(ar);
}

} // namespace corvane::engine::testing
