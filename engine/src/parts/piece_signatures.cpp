// Piece signatures and their list.
#include "corvane/engine/piece_signatures.h"

#include "context/scratch_context.h"
#include "corvane/com/memory.h"
#include "corvane/engine/string_ids.h"

#include <cstring>

using namespace corvane::engine;

namespace {
// Stores single signatures as byte blocks, and a tagged, counted list of them. A CHash owns its
// block and keeps its own error state, while the list reports to its holder or to a scratch
// context. Both read into temporaries first and replace their content only after a complete read.
constexpr char kListTag[] = "CSignHashList";
}

IMPLEMENT_SERIAL(CHash, CObject, VERSIONABLE_SCHEMA | 1)

CHash::~CHash() {
    CoTaskMemFree(data_);
}

// Takes ownership of `data`, which must come from the COM task allocator since CoTaskMemFree
// releases it. Handing back the present block does not free it, and null empties the object.
void CHash::SetData(BYTE* data, DWORD length) {
    if (data != data_)
        CoTaskMemFree(data_);
    data_ = data;
    length_ = data ? length : 0;
    ClearError();
}

// Only lends the block: the pointer is good until the next SetData, successful load or
// destruction.
DWORD CHash::GetData(BYTE** data) const {
    if (data)
        *data = data_;
    return length_;
}

void CHash::Serialize(CArchive& ar) {
    ClearError();
    try {
        if (ar.IsStoring()) {
            ar << length_;
            if (length_)
                ar.Write(data_, length_);
            return;
        }
        ar.GetObjectSchema();
        DWORD length = 0;
        ar >> length;
        // Read into a vector first, so a short archive throws while the old block is still in
        // place.
        const std::vector<BYTE> bytes = ReadByteRun(ar, length);
        BYTE* data = nullptr;
        // A length of 0 leaves `data` null, the same state SetData makes for null.
        if (length) {
            data = static_cast<BYTE*>(CoTaskMemAlloc(length));
            if (!data) {
                SetError(ids::kFileNotReadable);
                return;
            }
            std::memcpy(data, bytes.data(), length);
        }
        CoTaskMemFree(data_);
        data_ = data;
        length_ = length;
    } catch (const CException&) {
        SetError(ar.IsStoring() ? ids::kCantWriteData : ids::kFileNotReadable);
    } catch (const std::bad_alloc&) {
        // Running out of memory for the vector is reported like an unreadable record.
        SetError(ids::kFileNotReadable);
    }
}

BOOL CSignHashList::Add(CHash* signature) {
    return signature ? Append(signature) : FALSE;
}

void CSignHashList::Serialize(CArchive& ar) {
    const HolderOrScratch context(holder_);
    (*context).ClearError();
    RunPartRecord(ar, *context, [&] {
        if (ar.IsStoring()) {
            ar << CString(kListTag) << DWORD(items_.size());
            if (!items_.empty()) {
                StoreItems(ar);
                Validate();
            }
            return;
        }
        // The list changes only when the whole record was read.
        CString tag;
        DWORD number = 0;
        ar >> tag;
        if (tag != kListTag) {
            (*context).SetError(int(ids::kFileNotReadable));
            return;
        }
        ar >> number;
        std::vector<std::unique_ptr<CHash>> read;
        if (number != 0)
            read = ReadItems(ar);
        // The number stored before the items must agree with what ReadItems returned, or the old
        // list stays.
        if (read.size() != number) {
            (*context).SetError(int(ids::kFileNotReadable));
            return;
        }
        ReplaceItems(read);
    });
    // Runs after storing as well as after loading, even when the tag or the number was refused.
    MoveFirst();
}
