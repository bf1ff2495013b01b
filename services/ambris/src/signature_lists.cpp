// The piece-signature and history lists of the signature data records.
#include "signature_lists.h"

#include "corvane/base/identity.h"
#include "corvane/mfc/archive_forms.h"
#include "record_items.h"

#include <ctime>

namespace corvane::services {

namespace {

// The header an item of the list carries: the class's new-class header first, then references.
WORD ItemTag(size_t index, DWORD classNumber) {
    // With class number 1, item 0 gets the new-class tag and each later item gets kClassTag | 1, a
    // reference back to that class.
    return index == 0 ? mfc::kNewClassTag : WORD(mfc::kClassTag | classNumber);
}

// A present word of a schema-2 event: 0 or 1 is taken; anything else, or a record that ends, counts as 0
// and is left unread.
DWORD ReadPresence(CMemBuffer& buffer) {
    CMemBuffer ahead = buffer;
    DWORD present = 0;
    if (!ahead.ReadDword(&present) || present > 1)
        return 0;
    buffer = ahead;
    return present;
}

} // namespace

HRESULT CHash::Load(CMemBuffer& buffer, WORD) {
    return ReadByteRun(buffer, false, signature) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CHash::Save(CMemBuffer& buffer) const {
    return WriteByteRun(buffer, signature) ? S_OK : E_OUTOFMEMORY;
}

CSignEvent::CSignEvent(DWORD code) : time(DWORD(std::time(nullptr))), eventCode(code) {
    // The buffer takes the longest Windows user name, 256 characters, plus its null. If the call
    // fails, `userName` stays empty.
    char name[257] = {};
    DWORD size = sizeof name;
    if (GetUserNameA(name, &size))
        userName = name;
}

DWORD CSignEvent::GetSize() const {
    // Has to match what Save writes, since RecordSize adds it up: 8 bytes for the time and event
    // code, and 4 for each of the two present words, so 20 bytes besides the three strings.
    return PackedStringSize(userName) + 8 + 4 + PackedStringSize(computerName) + 4 +
           PackedStringSize(tokenText);
}

HRESULT CSignEvent::Save(CMemBuffer& buffer) const {
    const bool written = WritePackedString(buffer, userName) && buffer.WriteDword(time) &&
                         buffer.WriteDword(eventCode) && buffer.WriteDword(1) &&
                         WritePackedString(buffer, computerName) && buffer.WriteDword(1) &&
                         WritePackedString(buffer, tokenText);
    return written ? S_OK : E_OUTOFMEMORY;
}

HRESULT CSignEvent::Load(CMemBuffer& buffer, WORD schema) {
    std::string user;
    DWORD readTime = 0;
    DWORD code = 0;
    std::string computer;
    std::string token;
    if (!ReadPackedString(buffer, &user) || !buffer.ReadDword(&readTime) || !buffer.ReadDword(&code))
        return E_OUTOFMEMORY;
    // The token's present word is looked for only after a computer name was present. A record of
    // an older schema ends at the event code, leaving both strings empty.
    if (schema >= kSchema && ReadPresence(buffer) == 1) {
        if (!ReadPackedString(buffer, &computer))
            return E_OUTOFMEMORY;
        if (ReadPresence(buffer) == 1 && !ReadPackedString(buffer, &token))
            return E_OUTOFMEMORY;
    }
    // Members are assigned only after the reads have succeeded, so a failed Load leaves the event
    // as it was.
    userName = std::move(user);
    time = readTime;
    eventCode = code;
    computerName = std::move(computer);
    tokenText = std::move(token);
    return S_OK;
}

// The list owns the item once TRUE is returned; on FALSE it stays with the caller. The added item
// becomes the current one.
BOOL CSignDataList::Add(CSignDataItem* item) {
    if (!item || items_.size() >= kCountLimit)
        return FALSE;
    items_.emplace_back(item);
    cursor_ = items_.size();
    return TRUE;
}

BOOL CSignDataList::MoveFirst() {
    // `cursor_` counts from 1, and 0 means no current item. With three items MoveFirst gives 1,
    // two MoveNext calls reach 3, and another returns FALSE and stays at 3.
    cursor_ = items_.empty() ? 0 : 1;
    return cursor_ != 0;
}

BOOL CSignDataList::MoveNext() {
    if (cursor_ == 0 || cursor_ >= items_.size())
        return FALSE;
    ++cursor_;
    return TRUE;
}

CSignDataItem* CSignDataList::GetCurrent() const {
    return cursor_ == 0 || cursor_ > items_.size() ? nullptr : items_[cursor_ - 1].get();
}

void CSignDataList::RemoveAll() {
    items_.clear();
    cursor_ = 0;
}

// The cursor lands on the first item here, whereas Add and Read leave it on the last. `other` has
// to be a different list, because it is emptied at the end.
void CSignDataList::TakeItems(CSignDataList& other) {
    items_ = std::move(other.items_);
    cursor_ = items_.empty() ? 0 : 1;
    other.RemoveAll();
}

ULONGLONG CSignDataList::RecordSize() const {
    ULONGLONG size = CountSize(DWORD(items_.size()));
    // Mirrors Write: the first item has the full class header and later ones a 2-byte tag. Three
    // items take the count, one header, 2 + 2 bytes and their own three sizes.
    for (size_t i = 0; i < items_.size(); ++i)
        size += (i == 0 ? ClassHeaderSize(GetItemClassName()) : 2) + items_[i]->GetSize();
    return size;
}

BOOL CSignDataList::Write(CMemBuffer& buffer, DWORD classNumber) const {
    if (!WriteCount(buffer, DWORD(items_.size())))
        return FALSE;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!WriteClassHeader(buffer, GetItemClassName(), GetItemSchema(), ItemTag(i, classNumber)) ||
            FAILED(items_[i]->Save(buffer)))
            return FALSE;
    }
    return TRUE;
}

HRESULT CSignDataList::Read(CMemBuffer& buffer) {
    DWORD count = 0;
    // An item needs at least its 2-byte tag and its least size, so a count the remaining bytes
    // cannot hold is refused before memory is reserved for it. The product is taken in 64 bits so
    // that it cannot wrap.
    if (!ReadCount(buffer, &count) || count > kCountLimit ||
        !buffer.HasRoom(ULONGLONG(count) * (2 + GetLeastItemSize())))
        return E_OUTOFMEMORY;
    std::vector<std::unique_ptr<CSignDataItem>> read;
    read.reserve(count);
    // Items after the first stand for the class already read; a first one that does too takes the oldest
    // layout.
    WORD schema = 1;
    for (DWORD i = 0; i < count; ++i) {
        if (ReadClassHeader(buffer, GetItemClassName(), &schema) != ClassHeaderRead::kRead)
            return E_OUTOFMEMORY;
        std::unique_ptr<CSignDataItem> item = CreateItem();
        if (const HRESULT hr = item->Load(buffer, schema); FAILED(hr))
            return hr;
        read.push_back(std::move(item));
    }
    // The new items replace the old only when the whole list has been read; a failure above leaves
    // the list and its cursor untouched.
    items_ = std::move(read);
    cursor_ = items_.size();
    return S_OK;
}

HRESULT CSignEventList::SaveToRecord(RAW_SIGNDATA* out) const {
    // The list is all this record holds, so the event class is the first in it and has number 1.
    return WriteRecord(out, RecordSize(), [&](CMemBuffer& buffer) { return Write(buffer, 1); });
}

HRESULT CSignEventList::LoadFromRecord(const RAW_SIGNDATA* in) {
    CMemBuffer buffer;
    if (const HRESULT hr = AttachRecord(buffer, in); FAILED(hr))
        return hr;
    return Read(buffer);
}

} // namespace corvane::services
