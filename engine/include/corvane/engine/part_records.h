// Archive records of the inkmark parts: the bounded readers of their values, the enciphered items that
// keep private texts and bytes, and the four ways a part's record is written or read (into a caller's
// archive, a named stream of a storage, one slot of a record array, a plain file). A part keeps its last
// failure as a string id in its error-and-security context; these helpers leave theirs there too.
#pragma once

#include "corvane/engine/security_context.h"
#include "corvane/mfc/archive.h"
#include "corvane/mfc/exception.h"
#include "corvane/services/signature.h"
#include "corvane/ui/logfont.h"

#include <memory>
#include <span>
#include <vector>

struct IStorage;

namespace corvane::engine {

// The class header of a part in class form. Loading checks that it names `partClass` (or a class derived
// from it) and hands out its stored schema. A failure sets ids::kInvalidClassName and answers 0.
BOOL SerializePartClass(CArchive& ar, const CRuntimeClass* partClass, CSecurityContext& context,
                        UINT* schema = nullptr);

// Runs a part's record body; an archive or file failure inside it becomes the part's error
// (ids::kFileNotReadable while loading, ids::kCantWriteData while storing) unless the body set one already. 1
// when the context holds no error after.
template <class Body> BOOL RunPartRecord(CArchive& ar, CSecurityContext& context, Body&& body);

// Values with their counts. Every count read is checked against the bytes left before anything is
// allocated; a count that cannot be there is an archive failure (CArchiveException::endOfFile).
void WriteWordArray(CArchive& ar, const std::vector<WORD>& words);
void ReadWordArray(CArchive& ar, std::vector<WORD>& words);
void WriteByteRun(CArchive& ar, const std::vector<BYTE>& bytes);
std::vector<BYTE> ReadByteRun(CArchive& ar, DWORD count);
void WriteLogFont(CArchive& ar, const LOGFONT& font);
void ReadLogFont(CArchive& ar, LOGFONT& font);

// A list in object form: a count, then each item's class header and payload.
void WriteObjectList(CArchive& ar, std::span<CObject* const> items);
std::vector<std::unique_ptr<CObject>> ReadObjectList(CArchive& ar, const CRuntimeClass* itemClass);

// The plaintext of one enciphered item: a text (enciphered with its terminating NUL) or raw bytes.
struct PlainItem {
    enum class Kind { Text, Bytes };
    Kind kind;
    std::vector<BYTE> bytes; // a text's characters without the NUL

    static PlainItem Text(const CString& text);
    static PlainItem Bytes(const BYTE* data, DWORD size);
    // A text item up to its first NUL.
    CString AsText() const;
};

// Enciphers the items in one call of the context's Security object (its session key: no password, no
// init data) and writes each as plain length, enciphered length, enciphered bytes. The cipher's state runs
// on from item to item, so the items of one call are written and read together. Errors:
// ids::kCantCreateSecurity without a Security object, ids::kCantEncryptData when enciphering fails.
BOOL WriteEncipheredItems(CArchive& ar, CSecurityContext& context, std::span<const PlainItem> items);
// Reads as many items as `kinds` names and deciphers them in one call. An item whose lengths disagree
// with each other, or whose bytes are not all there, is refused with ids::kFileNotReadable; deciphering
// failures give ids::kCantDecryptData, a missing Security object ids::kCantCreateSecurity.
BOOL ReadEncipheredItems(CArchive& ar, CSecurityContext& context, std::span<const PlainItem::Kind> kinds,
                         std::vector<PlainItem>& items);

// The persistence paths. Each opens one archive with a 4096-byte buffer and runs part.Serialize in it.
// Named stream: ids::kCantOpenFile when the stream cannot be opened or created.
BOOL SerializePartToStorage(CObject& part, CSecurityContext& context, IStorage* storage,
                            const char* streamName, BOOL loading);
// Record slot `*index` of `records` (capacity slots): E_OUTOFMEMORY and ids::kInvalidClassName when the index
// is not below the capacity; E_FAIL when the part's error is set; on success the slot holds the record
// (stored) and the index advances.
HRESULT SerializePartToBlob(CObject& part, CSecurityContext& context, RAW_SIGNDATA* records, DWORD* index,
                            DWORD capacity, BOOL loading);
// Plain file: ids::kCantOpenFile when it cannot be opened; 1 when the part's error is still 0 afterwards.
BOOL SavePartToFile(CObject& part, CSecurityContext& context, const char* path);
BOOL LoadPartFromFile(CObject& part, CSecurityContext& context, const char* path);

// ---- implementation of the template

void SetRecordFailure(CArchive& ar, CSecurityContext& context);

template <class Body> BOOL RunPartRecord(CArchive& ar, CSecurityContext& context, Body&& body) {
    try {
        body();
    } catch (const CException&) {
        SetRecordFailure(ar, context);
    } catch (const std::bad_alloc&) {
        SetRecordFailure(ar, context);
    }
    return context.GetError() == 0;
}

} // namespace corvane::engine
