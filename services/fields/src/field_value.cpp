/*
 * Copies and frees values whose contents depend on field_type. copyFieldValue clears the target,
 * sets its type and passes nested records to helpers, which copy the owned parts first and the
 * record last, and free the parts if a step fails. freeFieldValue switches on the same types, so a
 * new type that owns memory needs a case in both. Everything is allocated with CoTaskMemAlloc, so
 * whoever receives a copy can release it with CoTaskMemFree.
 */
#include "field_value.h"

#include "corvane/com/memory.h"
#include "corvane/services/common/wide_text.h"

#include <cstring>

namespace corvane::services {

namespace {

// A task-memory copy of `size` bytes; null for none. `ok` is false when memory fails.
BYTE* copyBytes(const BYTE* bytes, size_t size, bool& ok) {
    ok = true;
    // Null with ok still true means there was nothing to copy. Callers therefore take the stored
    // length from the returned pointer, not from the source alone.
    if (size == 0 || !bytes)
        return nullptr;
    auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!copy) {
        ok = false;
        return nullptr;
    }
    std::memcpy(copy, bytes, size);
    return copy;
}

// The bitwise copy still holds the source's pointers. A caller whose record owns parts must
// replace them before the copy is used or freed.
template <class Record> Record* newRecord(const Record& from) {
    auto* record = static_cast<Record*>(CoTaskMemAlloc(sizeof(Record)));
    if (record)
        std::memcpy(record, &from, sizeof(Record));
    return record;
}

bool copyControl(const CONTROL_DATA& source, CONTROL_DATA& target, CopyDirection direction) {
    target = source;
    // The assignment above also brought over the source's pointers. They are cleared at once, so
    // that an early return does not leave the target pointing at memory it does not own.
    target.controlText = nullptr;
    target.lpBuff = nullptr;
    target.dwBuffSize = 0;
    bool ok = true;
    switch (source.type) {
    case FT_CEDIT:
    case FT_CEDITNOTES:
        target.controlText = copyWide(source.controlText, ok);
        return ok;
    case FT_CEDITBITMAP:
        // A bitmap without bytes is kept as none, but a copy handed out must carry bytes.
        if (direction == CopyDirection::Out && (!source.lpBuff || source.dwBuffSize == 0))
            return false;
        target.lpBuff = copyBytes(source.lpBuff, source.dwBuffSize, ok);
        // The size follows the copy: a null buffer with a size of 40 is kept as null and 0.
        target.dwBuffSize = target.lpBuff ? source.dwBuffSize : 0;
        return ok;
    default:
        return false;
    }
}

bool copyWatermark(const FIELD_WATERMARK* source, FIELD_WATERMARK*& target) {
    // No record is a valid value: the target pointer stays null from the clearing in
    // copyFieldValue.
    if (!source)
        return true;
    bool ok = true;
    WCHAR* text = copyWide(source->lpszText, ok);
    // The record is allocated last, so once it exists nothing more can fail. If that allocation
    // fails, target is null and the text is the only thing to free.
    if (!ok || !(target = newRecord(*source))) {
        CoTaskMemFree(text);
        return false;
    }
    target->lpszText = text;
    return true;
}

bool copySignFont(const FIELD_SIGNFONT* source, FIELD_SIGNFONT*& target) {
    if (!source)
        return true;
    // One flag for each copy, because every copy call first sets its flag to true; with a shared
    // one, a good copy of the bytes would hide a failed copy of the name.
    bool nameOk = true, bytesOk = true;
    WCHAR* name = copyWide(source->cFontName, nameOk);
    BYTE* bytes = copyBytes(source->pFontData, source->dwFontLength, bytesOk);
    if (!nameOk || !bytesOk || !(target = newRecord(*source))) {
        CoTaskMemFree(name);
        CoTaskMemFree(bytes);
        return false;
    }
    target->cFontName = name;
    target->pFontData = bytes;
    target->dwFontLength = bytes ? source->dwFontLength : 0;
    return true;
}

bool copyStates(const FIELD_OBJSTATES* source, FIELD_OBJSTATES*& target) {
    if (!source)
        return true;
    bool ok[3] = {true, true, true};
    WCHAR* verified = copyWide(source->lpszVerified, ok[0]);
    WCHAR* unsignedText = copyWide(source->lpszUnsigned, ok[1]);
    WCHAR* invalid = copyWide(source->lpszInvalid, ok[2]);
    // The flags are tested together after all three copies. A failed copy is null, which
    // CoTaskMemFree accepts, so one branch cleans up after any mix of failures.
    if (!ok[0] || !ok[1] || !ok[2] || !(target = newRecord(*source))) {
        CoTaskMemFree(verified);
        CoTaskMemFree(unsignedText);
        CoTaskMemFree(invalid);
        return false;
    }
    target->lpszVerified = verified;
    target->lpszUnsigned = unsignedText;
    target->lpszInvalid = invalid;
    return true;
}

} // namespace

bool copyFieldValue(const FIELD_MEDIUM& source, FIELD_MEDIUM& target, CopyDirection direction) {
    // Every pointer must be null before a case can return early, since freeFieldValue goes by
    // them. It also leaves data_size at 0 for the types that do not set it.
    std::memset(&target, 0, sizeof target);
    target.field_type = source.field_type;
    bool ok = true;
    switch (source.field_type) {
    case FT_WCHAR:
        target.pwStringData = copyWide(source.pwStringData, ok);
        return ok;
    case FT_DWORD:
        target.dwNumber = source.dwNumber;
        return true;
    case FT_LPBYTE:
        target.lpBuffer = copyBytes(source.lpBuffer, source.data_size, ok);
        target.data_size = target.lpBuffer ? source.data_size : 0;
        return ok;
    // FT_CEDIT here only says that the value is a control. The kind of control is in
    // customCtrl.type, where the same constant stands for one of the text kinds.
    case FT_CEDIT:
        return copyControl(source.customCtrl, target.customCtrl, direction);
    case FT_AMBRFONT:
        if (!source.pAmbrFont)
            return true;
        target.pAmbrFont = newRecord(*source.pAmbrFont);
        // The size reported is a fixed constant, not the source's data_size, and it is 0 when
        // there is no record.
        target.data_size = target.pAmbrFont ? kFieldFontSize : 0;
        return target.pAmbrFont != nullptr;
    case FT_WATERMARK:
        ok = copyWatermark(source.pWatermark, target.pWatermark);
        target.data_size = target.pWatermark ? kFieldWatermarkSize : 0;
        return ok;
    case FT_SIGNFONT:
        return copySignFont(source.pFontData, target.pFontData);
    case FT_OBJSTATES:
        return copyStates(source.pStates, target.pStates);
    default:
        return false;
    }
}

void freeFieldValue(FIELD_MEDIUM& value) {
    switch (value.field_type) {
    case FT_WCHAR:
        CoTaskMemFree(value.pwStringData);
        break;
    case FT_LPBYTE:
        CoTaskMemFree(value.lpBuffer);
        break;
    case FT_CEDIT:
        // Both pointers are freed whatever the control's kind, because copyControl leaves the one
        // it does not use null.
        CoTaskMemFree(value.customCtrl.controlText);
        CoTaskMemFree(value.customCtrl.lpBuff);
        break;
    case FT_AMBRFONT:
        CoTaskMemFree(value.pAmbrFont);
        break;
    case FT_WATERMARK:
        // The parts are freed before the record that points to them, and the test guards the read
        // through the pointer; freeing a null record does nothing.
        if (value.pWatermark)
            CoTaskMemFree(value.pWatermark->lpszText);
        CoTaskMemFree(value.pWatermark);
        break;
    case FT_SIGNFONT:
        if (value.pFontData) {
            CoTaskMemFree(value.pFontData->cFontName);
            CoTaskMemFree(value.pFontData->pFontData);
        }
        CoTaskMemFree(value.pFontData);
        break;
    case FT_OBJSTATES:
        if (value.pStates) {
            CoTaskMemFree(value.pStates->lpszVerified);
            CoTaskMemFree(value.pStates->lpszUnsigned);
            CoTaskMemFree(value.pStates->lpszInvalid);
        }
        CoTaskMemFree(value.pStates);
        break;
    default:
        break;
    }
    // Drops the freed pointers, so a second call on the same value frees nothing.
    std::memset(&value, 0, sizeof value);
}

} // namespace corvane::services
