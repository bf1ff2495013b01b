// The font data record: the face name and the font bytes, enciphered together by one call.
#include "corvane/engine/font_data.h"

#include "corvane/engine/string_ids.h"

using namespace corvane::engine;

IMPLEMENT_SERIAL(CFontData, CObject, VERSIONABLE_SCHEMA | 1)

void CFontData::SetFrom(const CFontData& other) {
    faceName_ = other.faceName_;
    fontBytes_ = other.fontBytes_;
    holder_ = other.holder_;
}

BOOL CFontData::SetFontData(const CString& faceName, const BYTE* bytes, DWORD length) {
    faceName_ = faceName;
    // A copy first: the bytes may be this part's own (a caller handing back what GetFontData gave it).
    fontBytes_ = std::vector<BYTE>(bytes, bytes && length ? bytes + length : bytes);
    return TRUE;
}

BOOL CFontData::GetFontData(CFontInfo* out) {
    if (!out || IsEmpty())
        return FALSE;
    out->faceName = faceName_;
    out->fontBytes = fontBytes_.data();
    out->fontLength = DWORD(fontBytes_.size());
    return TRUE;
}

void CFontData::Serialize(CArchive& ar) {
    if (!holder_)
        AfxThrowArchiveException(CArchiveException::generic);
    CSecurityContext& context = *holder_;
    context.ClearError();
    if (!SerializePartClass(ar, GetThisClass(), context))
        return;
    RunPartRecord(ar, context, [&] {
        if (ar.IsStoring()) {
            const PlainItem items[] = {PlainItem::Text(faceName_),
                                       PlainItem::Bytes(fontBytes_.data(), DWORD(fontBytes_.size()))};
            WriteEncipheredItems(ar, context, items);
            return;
        }
        const PlainItem::Kind kinds[] = {PlainItem::Kind::Text, PlainItem::Kind::Bytes};
        std::vector<PlainItem> items;
        if (!ReadEncipheredItems(ar, context, kinds, items))
            return;
        // The part changes only once the whole record was read and deciphered.
        faceName_ = items[0].AsText();
        fontBytes_ = std::move(items[1].bytes);
    });
}

BOOL CFontData::SerializeToStorage(IStorage* storage, BOOL loading) {
    return holder_ && SerializePartToStorage(*this, *holder_, storage, "Font data", loading);
}

HRESULT CFontData::SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    return holder_ ? SerializePartToBlob(*this, *holder_, records, index, capacity, loading) : E_FAIL;
}

BOOL CFontData::SaveToFile(const char* path) {
    return holder_ && SavePartToFile(*this, *holder_, path);
}

BOOL CFontData::LoadFromFile(const char* path) {
    return holder_ && LoadPartFromFile(*this, *holder_, path);
}
