// The signatures of the pieces a text was signed in, in piece order: one CHash each, kept by CSignHashList
// in the embedded state of a signed document.
#pragma once

#include "corvane/engine/part_list.h"

class CHash : public CListItem {
    DECLARE_SERIAL(CHash)
public:
    CHash() = default;
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;
    ~CHash() override;

    // Takes over `data` (task memory, may be null) and frees the bytes held before; clears the error.
    void SetData(BYTE* data, DWORD length);
    // The length; *data points at the object's own bytes.
    DWORD GetData(BYTE** data) const;

    void Serialize(CArchive& ar) override;

private:
    BYTE* data_ = nullptr;
    DWORD length_ = 0;
};

class CSignHashList : public CPartList<CHash> {
public:
    // Takes over `signature` (1, the cursor on it); a null one is refused with 0.
    BOOL Add(CHash* signature);
    BOOL IsEmpty() const { return items_.empty(); }
    size_t GetCount() const { return items_.size(); }

    // The tag "CSignHashList", the number of signatures, then (when there are any) their object list. The
    // cursor then rests on the first signature.
    void Serialize(CArchive& ar) override;
};
