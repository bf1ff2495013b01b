// Reads arbitrary bytes as the record of a part that uses every reader of the record machinery.
#include "corvane/engine/part_records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace corvane::engine;

class CFuzzItem : public CObject {
    DECLARE_SERIAL(CFuzzItem)
public:
    void Serialize(CArchive& ar) override {
        DWORD time = 0;
        ar >> time;
        // A schema 1 item ends after its four time bytes; from schema 2 a string follows.
        if (ar.GetObjectSchema() >= 2) {
            CString text;
            ar >> text;
        }
    }
};
// VERSIONABLE_SCHEMA lets items stored under an older schema reach Serialize instead of being
// rejected on the mismatch.
IMPLEMENT_SERIAL(CFuzzItem, CObject, VERSIONABLE_SCHEMA | 2)

class CFuzzPart : public CObject {
    DECLARE_SERIAL(CFuzzPart)
public:
    // Serial classes need a default constructor for creation by the archive. It leaves the context
    // null, which Serialize dereferences, so a part to be read must be built with the other one.
    CFuzzPart() = default;
    explicit CFuzzPart(CSecurityContext* context) : context_(context) {}
    void Serialize(CArchive& ar) override {
        // The context outlives the input, so an error left by the previous one is cleared first.
        context_->ClearError();
        if (!SerializePartClass(ar, GetThisClass(), *context_))
            return;
        // Each reader starts where the one before it stopped, so the order of these calls is the
        // record's layout.
        RunPartRecord(ar, *context_, [&] {
            std::vector<WORD> words;
            ReadWordArray(ar, words);
            CString text;
            ar >> text;
            LOGFONT font;
            ReadLogFont(ar, font);
            const auto items = ReadObjectList(ar, CFuzzItem::GetThisClass());
            const PlainItem::Kind kinds[] = {PlainItem::Kind::Text, PlainItem::Kind::Bytes};
            std::vector<PlainItem> plain;
            ReadEncipheredItems(ar, *context_, kinds, plain);
        });
    }

private:
    CSecurityContext* context_ = nullptr;
};
IMPLEMENT_SERIAL(CFuzzPart, CObject, VERSIONABLE_SCHEMA | 1)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CSecurityContext context; // no Security object: enciphered items stop after their lengths
    CFuzzPart part(&context);
    // Empty input still gets a one-byte block, while the record size stays 0.
    RAW_SIGNDATA slot{DWORD(size), static_cast<BYTE*>(CoTaskMemAlloc(size ? size : 1)), 0};
    if (size)
        std::memcpy(slot.lpData, data, size);
    DWORD index = 0;
    SerializePartToBlob(part, context, &slot, &index, 1, TRUE);
    CoTaskMemFree(slot.lpData);
    return 0;
}
