// The lists inside the signature data records and their items: the piece signatures (CHash) of the
// CCryptData record and the history (CSignEvent). An item's record is its class header and its payload; a
// list's record is a count and its items. The bytes are the engine's: the first item carries the new-class
// header of its class, every later one the reference to the number that the class took in the record.
#pragma once

#include "corvane/mfc/mem_buffer.h"
#include "corvane/services/records.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::services {

class CSignDataItem {
public:
    virtual ~CSignDataItem() = default;
    // The payload; `schema` is the one that the item's class header named.
    virtual HRESULT Load(CMemBuffer& buffer, WORD schema) = 0;
    virtual HRESULT Save(CMemBuffer& buffer) const = 0;
    // Bytes of the payload.
    virtual DWORD GetSize() const = 0;
};

// One piece signature: DWORD length, then the bytes. A signature of length 0 is not read.
class CHash : public CSignDataItem {
public:
    HRESULT Load(CMemBuffer& buffer, WORD schema) override;
    HRESULT Save(CMemBuffer& buffer) const override;
    DWORD GetSize() const override { return 4 + DWORD(signature.size()); }

    std::vector<BYTE> signature;
};

// One history event. Written with schema 2: user name, time, code, then a present word 1 and the computer
// name, a present word 1 and the token text. Read by the schema its header names: schema 1 ends after the
// code; in schema 2 a present word other than 0 or 1, or one that is missing, ends the event there and is
// left unread.
class CSignEvent : public CSignDataItem {
public:
    static constexpr WORD kSchema = 2;

    // Now, by the logged-on user (the empty name when it cannot be read), with `code`.
    explicit CSignEvent(DWORD code = 1);
    HRESULT Load(CMemBuffer& buffer, WORD schema) override;
    HRESULT Save(CMemBuffer& buffer) const override;
    DWORD GetSize() const override;

    DWORD time = 0;
    std::string userName;
    DWORD eventCode = 0;
    std::string computerName;
    std::string tokenText;
};

class CSignDataList {
public:
    // The most entries a list takes.
    static constexpr ULONG kCountLimit = 2000000;

    CSignDataList() = default;
    virtual ~CSignDataList() = default;
    CSignDataList(const CSignDataList&) = delete;
    CSignDataList& operator=(const CSignDataList&) = delete;

    virtual std::unique_ptr<CSignDataItem> CreateItem() const = 0;
    virtual const char* GetItemClassName() const = 0;
    virtual WORD GetItemSchema() const = 0;
    // Bytes of the smallest payload an item can have.
    virtual DWORD GetLeastItemSize() const = 0;

    // Takes over `item` (1, the cursor on it); 0 for a null item or a full list (the item stays the
    // caller's).
    BOOL Add(CSignDataItem* item);
    // The cursor is 1-based; 0 before the first MoveFirst.
    BOOL MoveFirst();
    BOOL MoveNext();
    CSignDataItem* GetCurrent() const;
    ULONG GetCount() const { return ULONG(items_.size()); }
    // The item at `index` (none past the end); the cursor stays where it is.
    const CSignDataItem* GetAt(ULONG index) const {
        return index < items_.size() ? items_[index].get() : nullptr;
    }
    void RemoveAll();
    // Takes over the other list's items; the other list is left empty.
    void TakeItems(CSignDataList& other);

    // Bytes of the list's record: the count and every item with its header.
    ULONGLONG RecordSize() const;
    // The count and the items; the item class takes number `classNumber` in the enclosing record.
    BOOL Write(CMemBuffer& buffer, DWORD classNumber) const;
    // A whole list or nothing: the list keeps its items unless every item was read. E_OUTOFMEMORY for a
    // count that the bytes left cannot hold, an item of another class, any read past the end or a full
    // list.
    HRESULT Read(CMemBuffer& buffer);

private:
    std::vector<std::unique_ptr<CSignDataItem>> items_;
    size_t cursor_ = 0;
};

class CSignHashList : public CSignDataList {
public:
    std::unique_ptr<CSignDataItem> CreateItem() const override { return std::make_unique<CHash>(); }
    const char* GetItemClassName() const override { return "CHash"; }
    WORD GetItemSchema() const override { return 1; }
    DWORD GetLeastItemSize() const override { return 5; }
};

class CSignEventList : public CSignDataList {
public:
    std::unique_ptr<CSignDataItem> CreateItem() const override { return std::make_unique<CSignEvent>(); }
    const char* GetItemClassName() const override { return "CSignEvent"; }
    WORD GetItemSchema() const override { return CSignEvent::kSchema; }
    // An empty user name, the time and the code.
    DWORD GetLeastItemSize() const override { return 9; }

    // The history list's own record: the list without a header of its own; its item class is number 1.
    HRESULT SaveToRecord(RAW_SIGNDATA* out) const;
    HRESULT LoadFromRecord(const RAW_SIGNDATA* in);
};

} // namespace corvane::services
